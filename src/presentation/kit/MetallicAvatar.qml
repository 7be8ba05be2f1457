import QtQuick
import Nivra

// A violet initial-letter avatar.
Item {
    id: root

    property string text: ""
    property real size: 44

    width: root.size
    height: root.size

    KitShadow {
        target: disc
        circle: true
        blur: 10
        offsetY: 2
        color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.06)
    }
    VioletBox {
        id: disc

        anchors.fill: parent
        radius: width / 2
        borderWidth: 0.5
        borderColor: Theme.border
    }
    Text {
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        color: Qt.rgba(0, 0, 0, 0.85)
        font.family: Theme.persianFamily
        font.pointSize: Kit.pt(root.size * 0.42)
        font.weight: 800
    }
}
