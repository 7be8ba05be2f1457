#pragma once

#include "presentation/navigation/back_handling.h"

#include <QGuiApplication>
#include <QObject>

#include <functional>

// When a screen that listens to the application-wide keyboard may act on a key: its owner is
// shown and on top (the owner's own test), nothing of the root navigator (a dialog, sheet or
// menu) covers it, and no text field holds the focus. Typing into a field is never eaten, and a
// key that closes a dialog does not also reach the screen below it.
namespace KeyScope {

inline bool textInputFocused()
{
    const QObject *focus = QGuiApplication::focusObject();
    return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
}

inline bool keysActive(const std::function<bool()> &ownerOnTop)
{
    if (!ownerOnTop || !ownerOnTop())
        return false;
    if (RootNavigator::instance()->canPop())
        return false;
    return !textInputFocused();
}

// The same rule for a full screen of the root navigator (the reel viewer), whose own entry
// `entry` is there: keys count while that entry is the top one (no sheet or dialog over it) and
// no text field holds the focus.
inline bool keysActiveOnRoot(const QObject *entry)
{
    if (!entry || !RootNavigator::instance()->isTop(entry))
        return false;
    return !textInputFocused();
}

} // namespace KeyScope
