pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// A playlist's name and description in a card, as the playlist wizard and the playlist editor
// show them. The texts come in from the screen's state and every edit goes back out as a signal,
// so the state stays the one owner of the form. The fields are named `namePrefix` + "Name" and
// + "Description" for a screen's tests; the inputs are exposed for the screen's FormKeys.
PremiumCard {
    id: root

    property string name: ""
    property string description: ""
    property string namePlaceholder: ""
    property string descriptionPlaceholder: ""
    property string namePrefix: "playlist"
    readonly property alias nameInput: nameField
    readonly property alias descriptionInput: descField

    signal nameEdited(string text)
    signal descriptionEdited(string text)

    height: form.implicitHeight + 2 * root.padding
    padding: 20

    Column {
        id: form

        width: parent.width
        spacing: 10

        Text {
            width: parent.width
            text: "نام پلی‌لیست"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: "#D0D0D0"
            font.family: Theme.persianFamily
            font.pixelSize: 14
            font.weight: 700
        }
        Rectangle {
            width: parent.width
            height: 50
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.05)
            border.width: 1
            border.color: nameField.activeFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.08)

            TextField {
                id: nameField

                objectName: root.namePrefix + "Name"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                horizontalAlignment: TextInput.AlignRight
                verticalAlignment: TextInput.AlignVCenter
                placeholderText: root.namePlaceholder
                placeholderTextColor: "#66666E"
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 15
                background: Item {}
                text: root.name
                onTextEdited: root.nameEdited(nameField.text)
            }
        }
        Item {
            width: 1
            height: 4
        }
        Text {
            width: parent.width
            text: "توضیحات (اختیاری)"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: "#D0D0D0"
            font.family: Theme.persianFamily
            font.pixelSize: 14
            font.weight: 700
        }
        Rectangle {
            width: parent.width
            height: 96
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.05)
            border.width: 1
            border.color: descField.activeFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.08)

            TextArea {
                id: descField

                objectName: root.namePrefix + "Description"
                anchors.fill: parent
                anchors.margins: 4
                horizontalAlignment: TextEdit.AlignRight
                wrapMode: TextEdit.Wrap
                placeholderText: root.descriptionPlaceholder
                placeholderTextColor: "#66666E"
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                background: Item {}
                text: root.description
                // A text area has no edited signal: a change that the state did not make is the
                // user's.
                onTextChanged: if (descField.text !== root.description) root.descriptionEdited(descField.text)
            }
        }
    }
}
