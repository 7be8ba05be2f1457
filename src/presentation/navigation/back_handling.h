#pragma once

class NavigationProvider;
class QQuickWindow;

// What the mouse back and forward buttons do (the root input layer calls these).
namespace BackHandling {
// Goes back one step: pops a pushed route, or returns to tab 0 when nothing is left.
void handleMouseBack(NavigationProvider *nav, QQuickWindow *window);
// Replays the forward stack.
void handleMouseForward(NavigationProvider *nav);
} // namespace BackHandling
