pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The reels feed placeholder: a 9:16 card with the action column and the caption block.
Item {
    id: root

    property real topInset: 0
    // The lighter tone of the shapes that stand on the card.
    readonly property color overlayTone: "#262626"
    readonly property real cardHeight: Math.max(0, root.height - root.topInset - 90 - 16)
    readonly property real cardWidth: Math.min(root.width - 24, root.cardHeight * 0.5625)

    SkeletonBase {
        x: (root.width - root.cardWidth) / 2
        y: root.topInset + 90
        width: root.cardWidth
        height: root.cardWidth / 0.5625

        SkeletonBox { width: parent.width; height: parent.height; boxRadius: 28 }
    }
    // The overlay shapes stand on the card in a slightly lighter tone so they read on it.
    Item {
        x: (root.width - root.cardWidth) / 2
        y: root.topInset + 90
        width: root.cardWidth
        height: root.cardWidth / 0.5625
        opacity: 0.5

        Column {
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 90
            spacing: 4
            LayoutMirroring.enabled: false
            Repeater {
                model: 2
                Column {
                    spacing: 4
                    bottomPadding: 12
                    Rectangle { width: 42; height: 42; radius: 21; color: root.overlayTone }
                    Rectangle { width: 26; height: 9; radius: 3; color: root.overlayTone; anchors.horizontalCenter: parent.horizontalCenter }
                }
            }
            Rectangle { width: 42; height: 42; radius: 21; color: root.overlayTone }
            Item { width: 1; height: 12 }
            Rectangle { width: 42; height: 42; radius: 21; color: root.overlayTone }
        }
        Column {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 60
            spacing: 10
            LayoutMirroring.enabled: false
            Row {
                spacing: 6
                Rectangle { width: 110; height: 15; radius: 4; color: root.overlayTone; anchors.verticalCenter: parent.verticalCenter }
                Rectangle { width: 46; height: 46; radius: 23; color: root.overlayTone }
            }
            Rectangle { width: 190; height: 11; radius: 4; color: root.overlayTone }
            Rectangle { width: 120; height: 28; radius: 14; color: root.overlayTone }
        }
    }
}
