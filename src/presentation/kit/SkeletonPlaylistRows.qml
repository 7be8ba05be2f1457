import QtQuick
import Nivra

// Playlist or download card placeholders.
SkeletonBase {
    id: root

    property int count: 4
    property real topInset: 0

    height: root.topInset + root.count * (90 + 24 + 14)

    Column {
        x: 14
        y: root.topInset
        width: root.width - 28
        spacing: 14

        Repeater {
            model: root.count

            SkeletonBox {
                width: parent.width
                height: 90 + 24
                boxRadius: 20
            }
        }
    }
}
