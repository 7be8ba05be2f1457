import QtQuick
import Nivra

// A labelled password box: the lock, the masked field and the eye that shows or hides this
// field alone. The field is marked sensitive, so the input method neither predicts nor learns.
Column {
    id: root

    property string label: ""
    property alias text: input.text
    property alias editor: input
    property bool hidden: true

    spacing: 8
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Text {
        width: parent.width
        text: root.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        color: "#8E8E93"
        font.family: Theme.persianFamily
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    Rectangle {
        width: parent.width
        height: 50
        radius: 14
        color: "#111111"
        border.width: 1
        border.color: input.activeFocus ? Qt.rgba(0.655, 0.545, 0.98, 0.6) : Qt.rgba(1, 1, 1, 0.08)

        KitIcon {
            id: lock

            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            glyph: 60281
            size: 18
            color: "#8E8E93"
        }
        KitIcon {
            id: eye

            objectName: root.objectName + "Eye"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            glyph: root.hidden ? 59176 : 59173
            size: 18
            color: "#8E8E93"

            TapHandler {
                onTapped: root.hidden = !root.hidden
            }
        }
        TextInput {
            id: input

            objectName: root.objectName + "Input"
            anchors.right: lock.left
            anchors.rightMargin: 10
            anchors.left: eye.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            echoMode: root.hidden ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                              | (root.hidden ? Qt.ImhHiddenText : 0)
            horizontalAlignment: TextInput.AlignRight
            color: Theme.primary
            selectionColor: Theme.accent
            font.family: Theme.latinFamily
            font.pixelSize: 16
        }
    }
}
