pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// One notification: who or what it comes from, its text and age, a picture or the unread dot,
// and the delete icon. Laid out from the right. The card keeps no state: the screen hands in
// the card's map (see NotificationsScreenState.cards) and takes the taps.
Rectangle {
    id: root

    required property var card
    required property int index

    signal tapped()
    signal avatarTapped()
    signal deleteTapped()

    implicitHeight: content.implicitHeight + 24
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    radius: 16
    color: root.card.unread ? "#1A1A1A" : "#141414"
    border.width: root.card.unread ? 1 : 0.5
    border.color: root.card.unread ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.30) : "#222222"

    // The whole inside of the margins runs the card's tap; the avatar and the delete icon
    // below take their own.
    MouseArea {
        objectName: "notificationTapArea"
        anchors.fill: parent
        anchors.margins: 12
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }

    Row {
        id: content

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        layoutDirection: Qt.RightToLeft
        spacing: 0

        // Leading picture: the actor's circle, or the tinted type icon.
        Item {
            width: 42
            height: 42

            Item {
                objectName: "notificationAvatar"
                anchors.fill: parent
                visible: root.card.hasActor

                VioletBox {
                    anchors.fill: parent
                    radius: 21
                    visible: root.card.avatarUrl.length === 0 || !avatarImage.ready
                }
                Text {
                    objectName: "notificationInitial"
                    anchors.centerIn: parent
                    visible: root.card.avatarUrl.length === 0 || !avatarImage.ready
                    text: root.card.avatarInitial
                    textFormat: Text.PlainText
                    color: "black"
                    font.family: Theme.persianFamily
                    font.pixelSize: 17
                    font.weight: 800
                }
                RoundedImage {
                    id: avatarImage

                    anchors.fill: parent
                    radius: 21
                    decodeWidth: 128
                    url: root.card.avatarUrl
                    visible: root.card.avatarUrl.length > 0 && ready
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 21
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.18)
                }
                // Takes every tap on the circle, with or without an actor id, so none reaches
                // the card.
                MouseArea {
                    objectName: "notificationAvatarTap"
                    anchors.fill: parent
                    cursorShape: root.card.avatarOpens ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: root.avatarTapped()
                }
            }
            Rectangle {
                objectName: "notificationTypeIcon"
                anchors.fill: parent
                visible: !root.card.hasActor
                radius: 12
                color: Qt.rgba(root.card.color.r, root.card.color.g, root.card.color.b, 0.14)
                border.width: 1
                border.color: Qt.rgba(root.card.color.r, root.card.color.g, root.card.color.b, 0.30)

                KitIcon {
                    anchors.centerIn: parent
                    glyph: root.card.glyph
                    size: 20
                    color: root.card.color
                }
            }
        }
        Item { width: 12; height: 1 }
        Column {
            width: content.width - 42 - 12 - 8 - trailing.width - (deleteIcon.visible ? deleteIcon.width : 0)
            spacing: 4

            Row {
                anchors.right: parent.right
                layoutDirection: Qt.RightToLeft
                spacing: 0

                Text {
                    objectName: "notificationSender"
                    width: Math.min(implicitWidth, parent.parent.width - 40)
                    text: root.card.senderName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignRight
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                    font.weight: 700
                }
                Item { width: root.card.verified ? 4 : 0; height: 1 }
                VerifiedTick {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.card.verified
                    size: 13
                }
                Item { width: 8; height: 1 }
                KitIcon {
                    objectName: "notificationTypeGlyph"
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: root.card.glyph
                    size: 13
                    color: root.card.color
                }
            }
            Text {
                objectName: "notificationBody"
                width: parent.width
                text: root.card.body
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }
            Text {
                objectName: "notificationAge"
                width: parent.width
                visible: root.card.timeText.length > 0
                text: root.card.timeText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                color: "#6A6A6A"
                font.family: Theme.persianFamily
                font.pixelSize: 11
            }
        }
        Item { width: 8; height: 1 }
        // A picture, else the unread dot, else nothing.
        Item {
            id: trailing

            width: root.card.hasPicture ? 42 : (root.card.unread ? 8 : 0)
            height: root.card.hasPicture ? 56 : 42

            Rectangle {
                objectName: "notificationPictureBox"
                anchors.fill: parent
                visible: root.card.hasPicture
                radius: 8
                color: "#1A1A1A"
            }
            RoundedImage {
                objectName: "notificationPicture"
                anchors.fill: parent
                visible: root.card.hasPicture && ready
                radius: 8
                decodeWidth: 120
                url: root.card.hasPicture ? root.card.pictureUrl : ""
            }
            VioletBox {
                objectName: "notificationUnreadDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                visible: !root.card.hasPicture && root.card.unread
            }
        }
        Item {
            id: deleteIcon

            objectName: "notificationDelete"
            visible: root.card.deletable
            width: 6 + 16
            height: 42

            KitIcon {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                glyph: 58745
                size: 16
                color: "#8A8A8A"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.deleteTapped()
            }
        }
    }
}
