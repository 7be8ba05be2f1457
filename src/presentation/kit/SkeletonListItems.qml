pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// A list of row placeholders (comments, follows, notifications), with or without avatars.
SkeletonBase {
    id: root

    property int count: 4
    property real topInset: 0
    property bool avatar: true

    height: root.topInset + root.count * (74 + 16)

    Column {
        x: 16
        y: root.topInset
        width: root.width - 32
        spacing: 16

        Repeater {
            model: root.count

            Row {
                width: parent.width
                spacing: 0

                SkeletonCircle { diameter: 44; visible: root.avatar }
                Item { width: root.avatar ? 12 : 0; height: 1 }
                Column {
                    width: parent.width - (root.avatar ? 56 : 0) - 8 - 60
                    spacing: 0

                    SkeletonBox { x: parent.width - width; width: 180; height: 12 }
                    Item { width: 1; height: 8 }
                    SkeletonBox { width: parent.width; height: 10 }
                    Item { width: 1; height: 6 }
                    SkeletonBox { x: parent.width - width; width: 120; height: 10 }
                }
                Item { width: 8; height: 1 }
                SkeletonBox { x: parent.width - width; width: 60; height: 28; boxRadius: 14 }
            }
        }
    }
}
