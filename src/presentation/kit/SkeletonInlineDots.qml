import QtQuick
import Nivra

// Three small placeholders while the next page loads.
SkeletonBase {
    property real dotSize: 10

    implicitWidth: 3 * dotSize + 12
    implicitHeight: dotSize

    Row {
        spacing: 6

        Repeater {
            model: 3

            SkeletonBox {
                width: 10
                height: 10
                boxRadius: 5
            }
        }
    }
}
