import QtQuick
import Nivra

// A row of the public profile's more-menu: icon and label, red when the action is destructive.
Item {
    id: root

    property int glyph: 0
    property string label: ""
    property bool destructive: false
    readonly property color tint: root.destructive ? Theme.error : Theme.textPrimary

    signal tapped()

    height: 56

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        layoutDirection: Qt.RightToLeft
        spacing: 14

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: root.glyph
            size: 18
            color: root.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            color: root.tint
            font.family: Theme.persianFamily
            font.pixelSize: 15
        }
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
