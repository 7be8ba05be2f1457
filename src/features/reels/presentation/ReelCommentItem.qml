pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// One top-level comment of the comments sheet: the pin label, the comment, the replies toggle
// and, while expanded, its replies indented. The comment the sheet opened at is marked with the
// accent for as long as its row says so.
Rectangle {
    id: item

    property ReelCommentsState sheetState: null
    property double commentId: 0
    property string name: ""
    property string initial: ""
    property string avatarUrl: ""
    property bool verified: false
    property string timeAgo: ""
    property string text: ""
    property string likesText: ""
    property bool liked: false
    property bool pinned: false
    property bool hasMenu: false
    property double repliesCount: 0
    property string toggleText: ""
    property bool expanded: false
    property bool highlighted: false
    property var replies: []

    signal actionsRequested(double commentId, double parentId)

    implicitHeight: column.implicitHeight + 20
    radius: 14
    color: item.highlighted ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.10) : "transparent"
    border.width: item.highlighted ? 1.4 : 0
    border.color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.75)
    Behavior on color { ColorAnimation { duration: 500 } }

    Column {
        id: column

        x: 10
        y: 10
        width: parent.width - 20
        spacing: 8

        Row {
            objectName: "commentPinLabel"
            anchors.right: parent.right
            visible: item.pinned
            spacing: 6
            layoutDirection: Qt.RightToLeft

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xF297
                size: 12
                color: Theme.accent
            }
            Text {
                text: "پین‌شده توسط صاحب پست"
                textFormat: Text.PlainText
                color: Theme.accent
                font.family: Theme.persianFamily
                font.pixelSize: 12
            }
        }

        ReelCommentBody {
            width: parent.width
            avatarSize: 40
            name: item.name
            initial: item.initial
            avatarUrl: item.avatarUrl
            verified: item.verified
            timeAgo: item.timeAgo
            text: item.text
            likesText: item.likesText
            liked: item.liked
            hasMenu: item.hasMenu
            onLikeTapped: item.sheetState.toggleLike(item.commentId, 0)
            onReplyTapped: {
                item.forceActiveFocus();
                item.sheetState.replyTo(item.commentId, 0);
            }
            onMenuRequested: item.actionsRequested(item.commentId, 0)
        }

        Text {
            objectName: "commentRepliesToggle"
            anchors.right: parent.right
            anchors.rightMargin: 50
            visible: item.repliesCount > 0
            text: item.toggleText
            textFormat: Text.PlainText
            color: Theme.accentLight
            font.family: Theme.persianFamily
            font.pixelSize: 12
            font.bold: true

            TapHandler {
                onTapped: item.sheetState.toggleReplies(item.commentId)
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }

        Column {
            objectName: "commentReplies"
            anchors.right: parent.right
            anchors.rightMargin: 50
            width: parent.width - 50
            visible: item.expanded
            spacing: 6

            Repeater {
                model: item.expanded ? item.replies : []

                delegate: Rectangle {
                    id: reply

                    required property var modelData

                    objectName: "replyRow" + reply.modelData.commentId
                    width: parent ? parent.width : 0
                    implicitHeight: replyBody.implicitHeight + 12
                    radius: 12
                    color: reply.modelData.highlighted ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.10) : "transparent"
                    border.width: reply.modelData.highlighted ? 1.2 : 0
                    border.color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.75)
                    Behavior on color { ColorAnimation { duration: 400 } }

                    ReelCommentBody {
                        id: replyBody

                        x: 6
                        y: 6
                        width: parent.width - 12
                        avatarSize: 34
                        showReplyWord: false
                        name: reply.modelData.name
                        initial: reply.modelData.initial
                        avatarUrl: reply.modelData.avatarUrl
                        verified: reply.modelData.verified
                        timeAgo: reply.modelData.timeAgo
                        text: reply.modelData.text
                        likesText: reply.modelData.likesText
                        liked: reply.modelData.liked
                        hasMenu: reply.modelData.hasMenu
                        onLikeTapped: item.sheetState.toggleLike(reply.modelData.commentId, item.commentId)
                        onMenuRequested: item.actionsRequested(reply.modelData.commentId, item.commentId)
                    }
                }
            }
        }
    }
}
