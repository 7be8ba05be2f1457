import QtQuick
import Nivra

// A text action of the downloads app bar: a tinted pill with a glyph and a label.
Rectangle {
    id: root

    property int glyph: 0
    property string label: ""
    property color tint: "#A78BFA"

    signal tapped()

    width: pillRow.width + 24
    height: 36
    radius: 18
    color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, area.containsMouse ? 0.22 : 0.14)
    border.width: 1
    border.color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.3)

    Row {
        id: pillRow

        anchors.centerIn: parent
        layoutDirection: Qt.RightToLeft
        spacing: 6

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: root.glyph
            size: 14
            color: root.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            color: root.tint
            font.family: Theme.persianFamily
            font.pixelSize: 12
            font.bold: true
        }
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
