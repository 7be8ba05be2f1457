import QtQuick
import Nivra

// One row of a player picker; the current one is violet on a faint violet ground with a check.
Rectangle {
    id: root

    property string label: ""
    property bool current: false
    property bool latin: false

    signal chosen()

    width: parent ? parent.width : 100
    height: 32
    radius: 8
    color: root.current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"

    Text {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.left: check.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignRight
        color: root.current ? Theme.accent : Theme.textPrimary
        font.family: root.latin ? Theme.latinFamily : Theme.persianFamily
        font.pixelSize: root.latin ? 13 : 12
        font.weight: root.latin ? Font.Bold : Font.Normal
    }
    KitIcon {
        id: check

        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        glyph: 0xE3D7
        size: 13
        color: Theme.accent
        opacity: root.current ? 1 : 0
    }
    TapHandler {
        onTapped: root.chosen()
    }
}
