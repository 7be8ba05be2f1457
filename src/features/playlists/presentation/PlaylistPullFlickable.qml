import QtQuick
import Nivra

// The playlist page's scrolling column: it can always be pulled, also when short, and a pull
// past the threshold asks for a reload (the violet ring shows while pulled).
Flickable {
    id: root

    readonly property real pullDistance: 70
    default property alias content: body.data

    signal pulled()

    contentWidth: width
    contentHeight: Math.max(body.implicitHeight, height + 1)
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    onDraggingChanged: if (!dragging && root.contentY < -root.pullDistance) root.pulled()

    PlaylistPullRing {
        flick: root
    }

    Column {
        id: body

        width: root.width
    }
}
