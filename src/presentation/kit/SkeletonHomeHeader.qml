import QtQuick
import Nivra

// The home header placeholder: avatar, two lines, three square buttons.
SkeletonBase {
    id: root

    property real topInset: 0

    height: root.topInset + 8 + 6 + 38 + 6 + 10

    Row {
        x: 18
        y: root.topInset + 8 + 6
        width: root.width - 36
        spacing: 0

        SkeletonCircle { diameter: 38 }
        Item { width: 12; height: 1 }
        Column {
            width: parent.width - 38 - 12 - 34 * 3 - 8 - 4
            spacing: 6
            anchors.verticalCenter: parent.verticalCenter

            SkeletonBox { x: parent.width - width; width: 140; height: 14 }
            SkeletonBox { x: parent.width - width; width: 80; height: 10 }
        }
        SkeletonBox { width: 34; height: 34; boxRadius: 10; anchors.verticalCenter: parent.verticalCenter }
        Item { width: 8; height: 1 }
        SkeletonBox { width: 34; height: 34; boxRadius: 10; anchors.verticalCenter: parent.verticalCenter }
        Item { width: 4; height: 1 }
        SkeletonBox { width: 34; height: 34; boxRadius: 10; anchors.verticalCenter: parent.verticalCenter }
    }
}
