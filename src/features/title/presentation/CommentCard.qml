pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// One comment or reply of the comments section. Replies are rows of their own, indented by
// their depth with a faint line along the start side; everything it does goes to the tab state.
Item {
    id: root

    required property var tab
    required property int index
    required property var commentId
    required property var userId
    required property int depth
    required property string username
    required property string initial
    required property string avatar
    required property string timeAgo
    required property string ratingText
    required property string richText
    required property string plainText
    required property string likesText
    required property bool liked
    required property bool pinned
    required property bool verified
    required property bool spoiler
    required property bool revealed
    required property int replyCount
    required property string replyCountText
    required property bool repliesOpen
    required property string replyToName
    required property string replyLine
    required property bool own
    required property bool highlighted

    signal replyRequested(var commentId, string name)
    signal deleteRequested(var commentId)

    readonly property real indent: root.depth * 16

    objectName: "commentCard_" + root.commentId
    implicitHeight: column.implicitHeight + 14
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // The thread line of a reply, 12 px from its cards.
    Repeater {
        model: root.depth

        Rectangle {
            required property int index

            x: root.width - (index + 1) * 16 + 2
            y: 0
            width: 1.5
            height: root.height
            color: Qt.rgba(1, 1, 1, 0.08)
        }
    }

    // The violet glow of the card a notification opened the page at.
    KitShadow {
        visible: root.highlighted
        target: card
        radius: 20
        blur: 22
        offsetY: 4
        color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.22)
    }

    Column {
        id: column

        x: 0
        width: root.width - root.indent
        spacing: 6

        // The pinned chip.
        RoundedBox {
            visible: root.pinned
            anchors.right: parent.right
            width: pinRow.implicitWidth + 16
            height: 22
            radius: 11
            color: Qt.rgba(1, 1, 1, 0.06)

            Row {
                id: pinRow

                anchors.centerIn: parent
                layoutDirection: Qt.RightToLeft
                spacing: 4

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xF297
                    size: 11
                    color: "#B0B0B0"
                }
                Text {
                    text: "سنجاق شده"
                    color: "#B0B0B0"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(9.5)
                    font.weight: Font.Bold
                    font.letterSpacing: 0.4
                }
            }
        }

        RoundedBox {
            id: card

            objectName: "commentCardBox"
            width: parent.width
            height: inner.implicitHeight + 28
            radius: 20
            color: root.highlighted ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.10) : "#141414"
            borderWidth: root.highlighted ? 1.4 : 0.5
            borderColor: root.highlighted ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.8) : "#222222"

            Behavior on color {
                ColorAnimation {
                    duration: 450
                }
            }

            Column {
                id: inner

                x: 14
                y: 14
                width: parent.width - 28
                spacing: 10

                // Header: avatar, name column, actions (right to left).
                Item {
                    width: parent.width
                    height: 42

                    Rectangle {
                        id: avatarCircle

                        anchors.right: parent.right
                        width: 42
                        height: 42
                        radius: 21
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop {
                                position: 0
                                color: Theme.accentLight
                            }
                            GradientStop {
                                position: 1
                                color: Theme.accentDeep
                            }
                        }
                        clip: true

                        Text {
                            anchors.centerIn: parent
                            visible: root.avatar.length === 0
                            text: root.initial
                            color: Qt.rgba(0, 0, 0, 0.85)
                            font.family: Theme.persianFamily
                            font.pointSize: Kit.pt(17)
                            font.weight: Font.ExtraBold
                        }
                        // Round like its circle (a clip would leave the picture square); the
                        // gradient stays under it while it loads or when it fails.
                        RoundedImage {
                            objectName: "commentAvatar"
                            anchors.fill: parent
                            visible: root.avatar.length > 0
                            url: root.avatar
                            decodeWidth: 84
                            radius: 21
                        }
                        TapHandler {
                            onTapped: root.tab.openProfile(root.userId)
                        }
                    }
                    Row {
                        id: actions

                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6

                        RoundedBox {
                            objectName: "commentLike"
                            width: likeRow.implicitWidth + 16
                            height: 28
                            radius: 10
                            color: root.liked ? Qt.rgba(1, 1, 1, 0.18) : "#0A0A0A"
                            borderWidth: 0.5
                            borderColor: root.liked ? Qt.rgba(1, 1, 1, 0.25) : "#222222"

                            Behavior on color {
                                ColorAnimation {
                                    duration: 200
                                }
                            }
                            Row {
                                id: likeRow

                                anchors.centerIn: parent
                                layoutDirection: Qt.RightToLeft
                                spacing: 5

                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    glyph: 0xE9A1
                                    solid: root.liked
                                    size: 13
                                    color: root.liked ? "white" : "#666666"
                                }
                                Text {
                                    objectName: "commentLikeCount"
                                    text: root.likesText
                                    color: root.liked ? "white" : "#666666"
                                    font.family: Theme.persianFamily
                                    font.pointSize: Kit.pt(11)
                                    font.weight: Font.Bold
                                }
                            }
                            TapHandler {
                                onTapped: root.tab.toggleLike(root.commentId)
                            }
                        }
                        RoundedBox {
                            objectName: "commentDelete"
                            visible: root.own
                            width: 28
                            height: 28
                            radius: 10
                            color: "#0A0A0A"
                            borderWidth: 0.5
                            borderColor: "#222222"

                            KitIcon {
                                anchors.centerIn: parent
                                glyph: 0xF31C
                                size: 13
                                color: "#FF453A"
                            }
                            TapHandler {
                                onTapped: root.deleteRequested(root.commentId)
                            }
                        }
                    }
                    Column {
                        anchors.right: avatarCircle.left
                        anchors.rightMargin: 10
                        anchors.left: actions.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3

                        Row {
                            anchors.right: parent.right
                            layoutDirection: Qt.RightToLeft
                            spacing: 6

                            Text {
                                width: Math.min(implicitWidth, 220)
                                text: root.username
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pointSize: Kit.pt(13)
                                font.weight: Font.Bold
                            }
                            VerifiedTick {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: root.verified
                                size: 13
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.timeAgo
                                color: "#666666"
                                font.family: Theme.persianFamily
                                font.pointSize: Kit.pt(10.5)
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            layoutDirection: Qt.RightToLeft
                            spacing: 4

                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: root.replyToName.length > 0 ? 0xEE37 : 0xF1A9
                                solid: root.replyToName.length === 0
                                size: root.replyToName.length > 0 ? 10.5 : 11
                                color: root.replyToName.length > 0 ? "#666666" : "#C4B0FD"
                                transform: Scale {
                                    origin.x: 6
                                    xScale: root.replyToName.length > 0 ? -1 : 1
                                }
                            }
                            Text {
                                objectName: "commentReplyLine"
                                text: root.replyToName.length > 0 ? root.replyLine : root.ratingText
                                color: root.replyToName.length > 0 ? "#B0B0B0" : "white"
                                font.family: root.replyToName.length > 0 ? Theme.persianFamily : Theme.latinFamily
                                font.pointSize: Kit.pt(root.replyToName.length > 0 ? 10 : 10.5)
                                font.weight: root.replyToName.length > 0 ? Font.Medium : Font.Bold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        TapHandler {
                            onTapped: root.tab.openProfile(root.userId)
                        }
                    }
                }

                // The text, or the spoiler cover until it is tapped.
                Text {
                    id: commentText

                    objectName: "commentText"
                    visible: !root.spoiler || root.revealed
                    width: parent.width
                    text: root.richText
                    // Styled text adds the extra line height under its last line too; the
                    // card keeps the rich text's height, which did not.
                    height: commentText.lineCount > 0 ? Math.ceil(commentText.contentHeight * (1 - (commentText.lineHeight - 1) / (commentText.lineHeight * commentText.lineCount))) : implicitHeight
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignRight
                    lineHeight: 1.5
                    color: "#B0B0B0"
                    linkColor: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(13)
                    onLinkActivated: link => {
                        if (link.startsWith("mention:"))
                            root.tab.openMention(decodeURIComponent(link.substring(8)));
                    }

                    HoverHandler {
                        cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                    }
                }
                Item {
                    objectName: "commentSpoilerCover"
                    visible: root.spoiler && !root.revealed
                    width: parent.width
                    height: Math.max(72, coverText.implicitHeight + 20)
                    clip: true

                    RoundedBox {
                        anchors.fill: parent
                        radius: 10
                        color: Qt.rgba(1, 1, 1, 0.04)
                    }
                    // Only the text's blurred shadow shows: drawn once on the CPU and kept, so it
                    // looks the same on every scene-graph backend and scrolling never blurs again.
                    ShadowText {
                        id: coverText

                        x: 10
                        y: 10
                        width: parent.width - 20
                        text: root.plainText.length > 0 ? root.plainText : "این نظر حاوی اسپویل است"
                        maximumLineCount: 3
                        horizontalAlignment: Text.AlignRight
                        rightToLeft: true
                        lineHeight: 1.5
                        color: "transparent"
                        shadowColor: Qt.rgba(0.69, 0.69, 0.69, 0.6)
                        shadowBlur: 13 // a sigma of 8
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(13)
                    }
                    RoundedBox {
                        anchors.centerIn: parent
                        width: chipRow.implicitWidth + 18
                        height: 26
                        radius: 8
                        color: Qt.rgba(0, 0, 0, 0.7)
                        borderWidth: 0.5
                        borderColor: "#222222"

                        Row {
                            id: chipRow

                            anchors.centerIn: parent
                            layoutDirection: Qt.RightToLeft
                            spacing: 5

                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: 0xE728
                                size: 12
                                color: "#B0B0B0"
                            }
                            Text {
                                text: "اسپویل — برای نمایش بزن"
                                color: "#B0B0B0"
                                font.family: Theme.persianFamily
                                font.pointSize: Kit.pt(10.5)
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    TapHandler {
                        onTapped: root.tab.reveal(root.commentId)
                    }
                }

                // Reply.
                RoundedBox {
                    objectName: "commentReply"
                    anchors.right: parent.right
                    width: replyRow.implicitWidth + 22
                    height: 34
                    radius: 12
                    color: "#0A0A0A"
                    borderWidth: 0.6
                    borderColor: "#222222"

                    Row {
                        id: replyRow

                        anchors.centerIn: parent
                        layoutDirection: Qt.RightToLeft
                        spacing: 6

                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: 0xEE37
                            size: 18
                            color: "#B0B0B0"
                            transform: Scale {
                                origin.x: 9
                                xScale: -1
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "پاسخ"
                            color: "#B0B0B0"
                            font.family: Theme.persianFamily
                            font.pointSize: Kit.pt(13)
                            font.weight: Font.Bold
                        }
                    }
                    TapHandler {
                        onTapped: root.replyRequested(root.commentId, root.username)
                    }
                }

                // Show or hide the replies.
                RoundedBox {
                    objectName: "commentRepliesToggle"
                    visible: root.replyCount > 0
                    width: parent.width
                    height: 38
                    radius: 14
                    color: "#0A0A0A"
                    borderWidth: 0.5
                    borderColor: "#222222"

                    Row {
                        anchors.centerIn: parent
                        layoutDirection: Qt.RightToLeft
                        spacing: 6

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.repliesOpen ? "پنهان کردن پاسخ‌ها" : root.replyCountText
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pointSize: Kit.pt(12)
                            font.weight: Font.Bold
                        }
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: 0xE090
                            size: 14
                            color: "#B0B0B0"
                            rotation: root.repliesOpen ? 180 : 0

                            Behavior on rotation {
                                NumberAnimation {
                                    duration: 220
                                }
                            }
                        }
                    }
                    TapHandler {
                        onTapped: root.tab.toggleReplies(root.commentId)
                    }
                }
            }
        }
    }
}
