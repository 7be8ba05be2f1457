import QtQuick
import Nivra

// One of the three totals over the manage grid: a glyph, the value and its label.
Rectangle {
    id: card

    property int glyph: 0
    property string value: ""
    property string label: ""

    height: 84
    radius: 18
    color: "#CC141418"
    border.color: "#1FFFFFFF"
    border.width: 1

    Column {
        anchors.centerIn: parent
        spacing: 4

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: card.glyph
            size: 18
            color: Theme.accent
        }
        Text {
            objectName: card.objectName + "Value"
            anchors.horizontalCenter: parent.horizontalCenter
            text: card.value
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 18
            font.weight: 800
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: card.label
            textFormat: Text.PlainText
            color: "#9A9AA0"
            font.family: Theme.persianFamily
            font.pixelSize: 12
        }
    }
}
