pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// A grid of title placeholders.
SkeletonBase {
    id: root

    property int columns: 3
    property int tileCount: 9
    property real aspect: 2 / 3
    property real columnSpacing: 10
    property real rowSpacing: 10
    property real insetLeft: 0
    property real insetRight: 0
    property real insetTop: 0
    property real insetBottom: 0
    readonly property real tileWidth: (root.width - root.insetLeft - root.insetRight - (root.columns - 1) * root.columnSpacing) / root.columns
    readonly property real tileHeight: root.tileWidth / root.aspect

    height: root.insetTop + root.insetBottom + Math.ceil(root.tileCount / root.columns) * (root.tileHeight + root.rowSpacing) - root.rowSpacing

    Grid {
        x: root.insetLeft
        y: root.insetTop
        columns: root.columns
        columnSpacing: root.columnSpacing
        rowSpacing: root.rowSpacing

        Repeater {
            model: root.tileCount

            Item {
                width: root.tileWidth
                height: root.tileHeight

                SkeletonBox {
                    width: parent.width
                    height: parent.height - 8 - 10 - 4 - 8
                    boxRadius: 16
                }
                SkeletonBox { anchors.right: parent.right; y: parent.height - 22; width: 80; height: 10 }
                SkeletonBox { anchors.right: parent.right; y: parent.height - 8; width: 50; height: 8 }
            }
        }
    }
}
