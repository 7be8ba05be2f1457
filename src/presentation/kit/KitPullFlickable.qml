import QtQuick
import Nivra

// The scrolling column of a page that pulls to refresh: it can always be pulled, also when
// short, and a pull past the ring's distance asks for a reload (`pulled`); the violet ring
// follows the pull and spins while `refreshing` holds.
Flickable {
    id: root

    property bool refreshing: false
    // Laid out physically from the right (the default), whatever the window around it mirrors;
    // false mirrors it with the rest of the app.
    property bool physical: true
    readonly property real pullDistance: ring.pullDistance
    default property alias content: body.data
    readonly property alias column: body

    signal pulled()

    contentWidth: width
    contentHeight: Math.max(body.implicitHeight, height + 1)
    LayoutMirroring.enabled: !root.physical
    LayoutMirroring.childrenInherit: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    onDraggingChanged: if (!dragging && ring.pulled > root.pullDistance) root.pulled()

    KitPullRing {
        id: ring

        flick: root
        refreshing: root.refreshing
    }

    Column {
        id: body

        width: root.width
    }
}
