import QtQuick
import Nivra

// The floating header: avatar and name (both open the own profile) at the right, the
// notifications button with its unread badge at the left.
Item {
    id: root

    required property HomePageState state
    property real topInset: 0
    property Item backdrop: null

    objectName: "homeHeader"
    implicitHeight: root.topInset + 28 + 46 + 16
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Row {
        id: who

        anchors.right: parent.right
        anchors.rightMargin: 18
        y: root.topInset + 28
        height: 46
        spacing: 0
        layoutDirection: Qt.RightToLeft

        Item {
            id: avatar

            objectName: "homeHeaderAvatar"
            width: 46
            height: 46

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.35)
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#C4B0FD" }
                    GradientStop { position: 0.45; color: "#A78BFA" }
                    GradientStop { position: 1; color: "#7C3AED" }
                }
            }
            Text {
                anchors.centerIn: parent
                visible: root.state.avatarUrl.length === 0
                text: root.state.initial
                textFormat: Text.PlainText
                color: "black"
                font.family: Theme.persianFamily
                font.pixelSize: 18
                font.weight: 800
            }
            RoundedImage {
                anchors.fill: parent
                anchors.margins: 1
                visible: root.state.avatarUrl.length > 0
                url: root.state.avatarUrl
                radius: width / 2
                decodeWidth: 96
            }
            TapHandler {
                onTapped: root.state.openProfile()
            }
        }
        Item {
            width: 10
            height: 1
        }
        Text {
            id: name

            objectName: "homeHeaderName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width * 0.26)
            text: root.state.userName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.family: root.state.userNameIsPersian ? Theme.persianFamily : Theme.latinFamily
            font.pixelSize: 20
            font.weight: 800
            font.letterSpacing: -0.3

            TapHandler {
                onTapped: root.state.openProfile()
            }
        }
        Item {
            width: 5
            height: 1
        }
        VerifiedTick {
            objectName: "homeHeaderTick"
            anchors.verticalCenter: parent.verticalCenter
            size: 20
            // The space stays for an unverified user.
            opacity: root.state.verified ? 1 : 0

            TapHandler {
                onTapped: root.state.openProfile()
            }
        }
    }

    AppBarIconButton {
        objectName: "homeNotificationsButton"
        anchors.left: parent.left
        anchors.leftMargin: 18
        y: root.topInset + 28
        glyph: 57788
        size: 46
        count: root.state.unreadCount
        backdrop: root.backdrop
        onTapped: root.state.openNotifications()
    }
}
