pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The public profile placeholder; the only skeleton that scrolls.
Flickable {
    id: root

    contentHeight: body.height
    boundsBehavior: Flickable.DragAndOvershootBounds
    clip: true

    SkeletonBase {
        id: body

        readonly property real tileWidth: (root.width - 28 - 16) / 3

        width: root.width
        height: 200 + 16 + 72 + 20 + 26 + 24 + 44 + 16 + 3 * (body.tileWidth / 0.65) + 16

        SkeletonBox { width: parent.width; height: 200; boxRadius: 0 }
        Row {
            x: 16
            y: 216
            width: parent.width - 32
            SkeletonCircle { diameter: 72 }
            Item { width: 16; height: 1 }
            Column {
                width: parent.width - 72 - 16 - 100
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                SkeletonBox { x: parent.width - width; width: 150; height: 18 }
                SkeletonBox { x: parent.width - width; width: 100; height: 12 }
            }
            SkeletonBox { width: 100; height: 38; boxRadius: 19; anchors.verticalCenter: parent.verticalCenter }
        }
        Column {
            x: 16
            y: 216 + 72 + 20
            width: parent.width - 32
            spacing: 6
            SkeletonBox { width: parent.width; height: 10 }
            SkeletonBox { x: parent.width - width; width: 200; height: 10 }
        }
        SkeletonBox { x: 16; y: 216 + 72 + 20 + 26 + 24; width: parent.width - 32; height: 44; boxRadius: 22 }
        Grid {
            x: 14
            y: 216 + 72 + 20 + 26 + 24 + 44 + 16
            columns: 3
            spacing: 8
            Repeater {
                model: 9
                SkeletonBox { width: body.tileWidth; height: body.tileWidth / 0.65; boxRadius: 12 }
            }
        }
    }
}
