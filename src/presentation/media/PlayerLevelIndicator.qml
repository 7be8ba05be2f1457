import QtQuick
import Nivra

// The level a drag or a key just set, beside the edge it belongs to: brightness at the left,
// volume at the right. The player places it vertically.
Rectangle {
    id: root

    required property PlayerControlsState controls
    // The percentage's name, for tests and pictures of the screen that hold it.
    property alias textObjectName: levelText.objectName

    visible: root.controls.levelShown
    x: root.controls.levelIsBrightness ? 24 : (parent ? parent.width : 0) - 24 - width
    width: 64
    height: levelColumn.implicitHeight + 20
    radius: 14
    color: Qt.rgba(0, 0, 0, 0.66)

    Column {
        id: levelColumn

        anchors.centerIn: parent
        spacing: 6

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyphName: root.controls.levelIsBrightness ? "brightness" : (root.controls.muted ? "volume-mute" : "volume")
            size: 22
            color: "white"
        }
        Text {
            id: levelText

            anchors.horizontalCenter: parent.horizontalCenter
            text: root.controls.levelText
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }
}
