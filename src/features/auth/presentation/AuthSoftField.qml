import QtQuick
import Nivra

// The rounded dark input box of the login and register forms: in reading order the leading
// glyph, a borderless single-line input, and (with `showToggle`) the eye that shows or hides
// the text. The login form's box is half transparent, the register form's opaque.
Rectangle {
    id: field

    property alias text: input.text
    property string hint: ""
    property int glyph: 0
    property bool hidden: false
    property bool showToggle: false
    property bool translucent: false
    readonly property alias input: input

    signal edited(string text)
    signal toggle()

    implicitHeight: 56
    radius: 16
    color: field.translucent ? Qt.rgba(0x12 / 255, 0x12 / 255, 0x12 / 255, 0.5) : Theme.background

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Glyphs.text(field.glyph)
            textFormat: Text.PlainText
            font.family: Theme.iconsRegularFamily
            font.pixelSize: 20
            color: Theme.textSubdued
        }

        TextInput {
            id: input

            objectName: field.objectName + "Input"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 20 - parent.spacing - (field.showToggle ? 20 + parent.spacing : 8)
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pixelSize: 15
            echoMode: field.hidden ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            selectByMouse: true
            clip: true
            horizontalAlignment: TextInput.AlignLeft
            onTextEdited: field.edited(input.text)

            Text {
                anchors.fill: parent
                visible: input.text.length === 0
                text: field.hint
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.persianFamily
                font.pixelSize: 15
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignLeft
            }
        }

        Text {
            objectName: field.objectName + "Eye"
            visible: field.showToggle
            anchors.verticalCenter: parent.verticalCenter
            text: Glyphs.text(field.hidden ? 0xE728 : 0xE725)
            textFormat: Text.PlainText
            font.family: Theme.iconsRegularFamily
            font.pixelSize: 20
            color: Theme.textSubdued

            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: field.toggle()
            }
        }
    }
}
