import QtQuick
import Nivra

// The room's page in the lobby's place while the user is inside a room: the title, the code
// and the invitation link, with minimise and leave. The room player takes its place.
Rectangle {
    id: root

    required property NivraTogetherScreenState lobbyState

    color: "#050507"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Column {
        anchors.centerIn: parent
        width: Math.min(520, root.width - 48)
        spacing: 16

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyphName: "play"
            size: 40
            color: Theme.accent
        }
        Text {
            objectName: "roomPageTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.lobbyState.roomTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            objectName: "roomPageCode"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.lobbyState.roomCode
            textFormat: Text.PlainText
            color: "#B0B0B8"
            font.family: Theme.latinFamily
            font.pixelSize: 16
            font.letterSpacing: 2
        }
        Rectangle {
            objectName: "roomPageLink"
            anchors.horizontalCenter: parent.horizontalCenter
            width: linkText.implicitWidth + 48
            height: 40
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.06)

            Row {
                anchors.centerIn: parent
                spacing: 8

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyphName: "link"
                    size: 14
                    color: "#B0B0B8"
                }
                Text {
                    id: linkText

                    anchors.verticalCenter: parent.verticalCenter
                    text: root.lobbyState.roomLink
                    textFormat: Text.PlainText
                    color: "#B0B0B8"
                    font.family: Theme.latinFamily
                    font.pixelSize: 13
                }
            }
            TapHandler {
                cursorShape: Qt.PointingHandCursor
                onTapped: root.lobbyState.copyRoomLink()
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 12

            MetallicButton {
                objectName: "roomMinimize"
                width: 170
                height: 48
                label: "کوچک کردن روم"
                primary: false
                onTapped: root.lobbyState.minimizeRoom()
            }
            MetallicButton {
                objectName: "roomLeave"
                width: 170
                height: 48
                label: "خروج از روم"
                onTapped: root.lobbyState.leaveRoom()
            }
        }
    }
}
