import QtQuick
import Nivra

// What a comment row and a reply row share: the avatar, the name with the verified tick and
// the age, the text and the action line (the heart with its count, optionally the reply word
// and the menu), and the larger heart at the row's end. A long press opens the actions sheet.
Item {
    id: body

    property real avatarSize: 40
    property string name: ""
    property string initial: ""
    property string avatarUrl: ""
    property bool verified: false
    property string timeAgo: ""
    property string text: ""
    property string likesText: ""
    property bool liked: false
    property bool hasMenu: false
    property bool showReplyWord: true

    signal likeTapped()
    signal replyTapped()
    signal menuRequested()

    implicitHeight: Math.max(body.avatarSize, texts.implicitHeight)

    ReelCommentAvatar {
        id: avatar

        anchors.right: parent.right
        anchors.top: parent.top
        size: body.avatarSize
        url: body.avatarUrl
        initial: body.initial
    }

    Column {
        id: texts

        anchors.right: avatar.left
        anchors.rightMargin: 10
        anchors.left: bigHeart.right
        anchors.leftMargin: 8
        anchors.top: parent.top
        spacing: 4

        Row {
            objectName: "commentNameRow"
            anchors.right: parent.right
            spacing: 6
            layoutDirection: Qt.RightToLeft

            Text {
                objectName: "commentName"
                width: Math.min(implicitWidth, texts.width - 120)
                text: body.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: body.avatarSize > 36 ? 14 : 13
                font.bold: true
            }
            VerifiedTick {
                anchors.verticalCenter: parent.verticalCenter
                visible: body.verified
                size: 13
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: body.timeAgo.length > 0
                text: body.timeAgo
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.persianFamily
                font.pixelSize: 11
            }
        }
        Text {
            objectName: "commentText"
            width: parent.width
            text: body.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignRight
            color: "#E6FFFFFF"
            font.family: Theme.persianFamily
            font.pixelSize: body.avatarSize > 36 ? 14 : 13
        }
        Row {
            anchors.right: parent.right
            spacing: 16
            layoutDirection: Qt.RightToLeft

            Row {
                objectName: "commentLikeLine"
                spacing: 4
                layoutDirection: Qt.RightToLeft

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xE9A1
                    solid: body.liked
                    size: 13
                    color: body.liked ? "#FF3B5C" : Theme.textMuted
                }
                Text {
                    objectName: "commentLikes"
                    anchors.verticalCenter: parent.verticalCenter
                    text: body.likesText
                    textFormat: Text.PlainText
                    color: body.liked ? "#FF3B5C" : Theme.textMuted
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
                TapHandler {
                    onTapped: body.likeTapped()
                }
            }
            Text {
                objectName: "commentReplyWord"
                visible: body.showReplyWord
                text: "پاسخ"
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.persianFamily
                font.pixelSize: 12
                font.bold: true

                TapHandler {
                    onTapped: body.replyTapped()
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
            KitIcon {
                objectName: "commentMenu"
                visible: body.hasMenu
                glyph: 0xEC0A
                size: 14
                color: Theme.textMuted

                TapHandler {
                    onTapped: body.menuRequested()
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }

    KitIcon {
        id: bigHeart

        objectName: "commentHeart"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: 6
        glyph: 0xE9A1
        solid: body.liked
        size: 18
        color: body.liked ? "#FF3B5C" : Theme.textMuted

        TapHandler {
            onTapped: body.likeTapped()
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onLongPressed: body.menuRequested()
    }
}
