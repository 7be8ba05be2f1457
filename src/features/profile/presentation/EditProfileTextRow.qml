import QtQuick
import Nivra

// One line of the profile form's name group: a single-line field, read from the right, with an
// optional fixed prefix and an item at its end (the username's status). Blank: the hint.
Item {
    id: root

    property alias text: input.text
    property alias editor: input
    property string hint: ""
    property string prefix: ""
    property bool latin: false
    property bool dividerAbove: false
    default property alias trailing: trailingBox.data

    width: parent ? parent.width : 320
    implicitHeight: 54
    height: implicitHeight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        visible: root.dividerAbove
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        height: 1
        color: Qt.rgba(1, 1, 1, 0.08)
    }
    Item {
        id: trailingBox

        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
    }
    Text {
        id: prefixText

        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: root.prefix.length > 0
        text: root.prefix
        textFormat: Text.PlainText
        color: "#8E8E93"
        font.family: Theme.latinFamily
        font.pixelSize: 16
    }
    TextInput {
        id: input

        objectName: root.objectName + "Input"
        anchors.right: prefixText.visible ? prefixText.left : parent.right
        anchors.rightMargin: prefixText.visible ? 4 : 16
        anchors.left: trailingBox.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: root.latin ? TextInput.AlignLeft : TextInput.AlignRight
        clip: true
        color: Theme.primary
        selectionColor: Theme.accent
        font.family: root.latin ? Theme.latinFamily : Theme.persianFamily
        font.pixelSize: 16

        Text {
            anchors.fill: parent
            visible: input.text.length === 0
            text: root.hint
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            color: "#666666"
            font.family: Theme.persianFamily
            font.pixelSize: 16
        }
    }
    TapHandler {
        onTapped: input.forceActiveFocus()
    }
}
