import QtQuick
import Nivra

// A round avatar of a chat or member row: the picture when it has loaded, else the letter tile
// (black on violet for the host, grey on dark for the others).
Item {
    id: root

    property string url: ""
    property string letter: "?"
    property bool host: false
    property real size: 36

    width: root.size
    height: root.size

    Rectangle {
        objectName: "avatarTile"
        anchors.fill: parent
        radius: width / 2
        color: root.host ? Theme.accent : "#2A2A2E"

        Text {
            objectName: "avatarLetter"
            anchors.centerIn: parent
            text: root.letter
            textFormat: Text.PlainText
            color: root.host ? "black" : "#BDBDBD"
            font.family: Theme.persianFamily
            font.pixelSize: Math.round(root.size * 0.42)
            font.weight: Font.Bold
        }
    }
    RoundedImage {
        anchors.fill: parent
        visible: root.url.length > 0 && ready
        radius: width / 2
        decodeWidth: 96
        url: root.url
    }
}
