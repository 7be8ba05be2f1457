import QtQuick
import Nivra

// The scrolling page of the social lists: it can always be pulled, also when short, and a pull
// past the threshold asks for a reload; the violet ring turns while pulled and while
// `refreshing` holds.
Flickable {
    id: root

    property bool refreshing: false
    readonly property real pullDistance: 70
    default property alias content: body.data
    readonly property alias column: body

    signal pulled()

    contentWidth: width
    contentHeight: Math.max(body.implicitHeight, height + 1)
    // Laid out physically from the right, whatever the window around it mirrors.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    onDraggingChanged: if (!dragging && contentY < -root.pullDistance) root.pulled()

    Rectangle {
        objectName: "pullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.refreshing && root.contentY > -4 ? 84 : -Math.min(-root.contentY, root.pullDistance) + 12
        width: 34
        height: 34
        radius: 17
        visible: root.contentY < -4 || root.refreshing
        color: "#1A1A20"
        z: 2

        KitIcon {
            anchors.centerIn: parent
            glyph: 57488
            size: 15
            color: Theme.primary
            RotationAnimation on rotation {
                running: root.refreshing
                loops: Animation.Infinite
                from: 0
                to: 360
                duration: 900
            }
        }
    }

    Column {
        id: body

        width: root.width
    }
}
