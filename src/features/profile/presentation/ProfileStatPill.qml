import QtQuick
import Nivra

// One count of the header: the number large over its label; the whole pill takes the tap.
Rectangle {
    id: root

    property string value: ""
    property string label: ""

    signal tapped()

    implicitHeight: 64
    radius: 16
    color: area.containsMouse ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(1, 1, 1, 0.04)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.06)

    Column {
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 2

        Text {
            width: parent.width
            text: root.value
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pixelSize: 19
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: root.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textMuted
            font.family: Theme.persianFamily
            font.pixelSize: 12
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
