import QtQuick
import Nivra

// Watch-party room card placeholders: four cards.
SkeletonBase {
    id: root

    property int count: 4
    property real topInset: 80

    height: root.topInset + 4 * (48 + 14 + 10 + 6 + 10 + 16 + 28 + 32 + 16)

    Column {
        x: 16
        y: root.topInset
        width: root.width - 32
        spacing: 16

        Repeater {
            model: 4

            SkeletonBox { width: parent.width; height: 48 + 14 + 10 + 6 + 10 + 16 + 28 + 32; boxRadius: Theme.cardRadius }
        }
    }
}
