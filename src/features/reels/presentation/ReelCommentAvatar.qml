import QtQuick
import Nivra

// A commenter's round avatar: the picture when there is one, else the initial on the accent
// gradient.
Rectangle {
    id: avatar

    property string url: ""
    property string initial: ""
    property real size: 40

    width: avatar.size
    height: avatar.size
    radius: avatar.size / 2
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.accentLight }
        GradientStop { position: 1; color: Theme.accentDeep }
    }

    Text {
        anchors.centerIn: parent
        visible: avatar.url.length === 0
        text: avatar.initial
        textFormat: Text.PlainText
        color: "white"
        font.family: Theme.persianFamily
        font.pixelSize: avatar.size * 0.42
        font.bold: true
    }
    RoundedImage {
        anchors.fill: parent
        visible: avatar.url.length > 0
        url: avatar.url
        decodeWidth: 96
        radius: width / 2
    }
}
