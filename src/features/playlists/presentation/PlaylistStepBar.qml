pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The wizard's two-segment step bar: a segment is violet up to the current one, else grey.
Row {
    id: bar

    property int current: 0

    height: 6
    spacing: 8
    layoutDirection: Qt.RightToLeft

    Repeater {
        model: 2

        delegate: Item {
            id: segment

            required property int index

            width: (bar.width - bar.spacing) / 2
            height: bar.height

            Rectangle {
                anchors.fill: parent
                radius: 3
                visible: segment.index > bar.current
                color: "#2A2A30"
            }
            VioletBox {
                objectName: "stepSegment" + segment.index
                anchors.fill: parent
                radius: 3
                visible: segment.index <= bar.current
            }
        }
    }
}
