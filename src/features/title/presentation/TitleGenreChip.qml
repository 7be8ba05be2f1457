import QtQuick
import Nivra

// A genre of the header; a tap opens the titles of that genre.
Rectangle {
    id: root

    property string genre: ""

    signal tapped(string genre)

    implicitWidth: label.implicitWidth + 22
    implicitHeight: label.implicitHeight + 12
    radius: 8
    color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.16)

    Text {
        id: label

        anchors.centerIn: parent
        text: root.genre
        textFormat: Text.PlainText
        color: "#C4B0FD"
        font.family: Theme.persianFamily
        font.pointSize: Kit.pt(12.5)
        font.weight: 700
        font.letterSpacing: -0.2
    }
    TapHandler {
        onTapped: root.tapped(root.genre)
    }
}
