#include "back_handling.h"

#include "navigation_provider.h"

namespace BackHandling {

void handleMouseBack(NavigationProvider *nav, QQuickWindow *)
{
    if (!nav)
        return;
    if (!nav->pop())
        nav->setCurrentIndex(0);
}

void handleMouseForward(NavigationProvider *nav)
{
    if (nav)
        nav->forward();
}

} // namespace BackHandling
