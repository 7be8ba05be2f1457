import QtQuick
import Nivra

// Management list placeholders (reels, slides): four cards.
SkeletonBase {
    id: root

    property int count: 4
    property real topInset: 0

    height: root.topInset + 4 * (80 + 24 + 14)

    Column {
        x: 14
        y: root.topInset
        width: root.width - 28
        spacing: 14

        Repeater {
            model: 4

            SkeletonBox { width: parent.width; height: 104; boxRadius: 16 }
        }
    }
}
