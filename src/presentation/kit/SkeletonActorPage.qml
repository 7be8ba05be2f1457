import QtQuick
import Nivra

// The actor page placeholder: header image, name, bio lines and a title grid.
Item {
    id: root

    implicitHeight: col.implicitHeight

    Column {
        id: col

        width: root.width

        SkeletonBase {
            width: root.width
            height: 260 + 16 + 38 + 20 + 10 + 6 + 10 + 6 + 10 + 24

            SkeletonBox { width: parent.width; height: 260; boxRadius: 0 }
            Row {
                x: 16
                y: 276
                width: parent.width - 32
                Column {
                    width: parent.width - 100
                    spacing: 8
                    SkeletonBox { x: parent.width - width; width: 180; height: 20; boxRadius: 6 }
                    SkeletonBox { x: parent.width - width; width: 120; height: 12 }
                }
                SkeletonBox { x: parent.width - width; width: 100; height: 38; boxRadius: 19 }
            }
            Column {
                x: 16
                y: 276 + 38 + 20
                width: parent.width - 32
                spacing: 6
                SkeletonBox { width: parent.width; height: 10 }
                SkeletonBox { width: parent.width; height: 10 }
                SkeletonBox { x: parent.width - width; width: 200; height: 10 }
            }
        }
        SkeletonMovieGrid {
            width: root.width
            columns: 3
            tileCount: 9
            aspect: 0.55
            columnSpacing: 12
            rowSpacing: 14
            insetLeft: 14
            insetRight: 14
        }
    }
}
