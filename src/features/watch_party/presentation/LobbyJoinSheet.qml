import QtQuick
import QtQuick.Controls
import Nivra

// The join sheet of the lobby: a link or a room code, joined with "پیوستن" or Enter. The
// field starts empty at every opening; the lobby's state closes the sheet once joined.
PremiumSheet {
    id: root

    required property NivraTogetherScreenState lobbyState

    objectName: "joinSheet"
    onAboutToShow: field.text = ""
    onOpened: field.forceActiveFocus()

    function submit() {
        if (!root.lobbyState.joining)
            root.lobbyState.joinFromSheet(field.text);
    }

    Connections {
        target: root.lobbyState

        function onJoinSheetCloseRequested() {
            root.close();
        }
    }

    Column {
        width: parent.width
        spacing: 14

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "پیوستن به روم"
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "لینک دعوت یا شناسه روم را وارد کنید"
            textFormat: Text.PlainText
            color: "#9A9AA2"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
        Rectangle {
            width: parent.width
            height: 52
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.06)
            border.width: field.activeFocus ? 1.2 : 1
            border.color: field.activeFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.1)

            TextField {
                id: field

                objectName: "joinField"
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                LayoutMirroring.enabled: false
                horizontalAlignment: TextInput.AlignLeft
                verticalAlignment: TextInput.AlignVCenter
                placeholderText: "لینک یا شناسه روم"
                placeholderTextColor: "#66666E"
                color: "white"
                font.family: Theme.latinFamily
                font.pixelSize: 15
                background: Item {}
                onAccepted: root.submit()
            }
        }
        MetallicButton {
            id: joinButton

            objectName: "joinButton"
            width: parent.width
            height: 50
            label: root.lobbyState.joining ? "" : "پیوستن"
            onTapped: root.submit()

            BusyIndicator {
                objectName: "joinSpinner"
                anchors.centerIn: parent
                width: 20
                height: 20
                running: root.lobbyState.joining
                visible: root.lobbyState.joining
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "مثال: nivra://watch/ABC123 یا شناسه روم"
            textFormat: Text.PlainText
            color: "#66666E"
            font.family: Theme.persianFamily
            font.pixelSize: 12
            LayoutMirroring.enabled: false
        }
    }
}
