pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The desktop header's facts: texts read from the right, "/" between them.
Flow {
    id: root

    property var facts: []

    layoutDirection: Qt.RightToLeft
    spacing: 6

    Repeater {
        model: root.facts

        Row {
            id: fact

            required property string modelData
            required property int index

            layoutDirection: Qt.RightToLeft
            spacing: 4

            Text {
                text: fact.modelData
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 191 / 255)
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(14)
                font.weight: 500
            }
            Text {
                visible: fact.index < root.facts.length - 1
                text: "/"
                color: Qt.rgba(1, 1, 1, 77 / 255)
                font.pointSize: Kit.pt(14)
                leftPadding: 4
            }
        }
    }
}
