pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Nivra

// The room chat: a side panel against the right edge, with the messages (the host's marked),
// the emoji picker and the input row. It stays in the room player's stack while closed, so the
// typed text and the picker survive closing.
RoomSidePanel {
    id: root

    required property WatchPartyPlayerScreenState roomState
    readonly property RoomChatPanelState chat: root.roomState.chat

    objectName: "chatPanel"
    width: Math.max(300, Math.min(600, (parent ? parent.width : 0) * 0.94))
    atRightEdge: true
    glyphName: "comments"
    title: "چت"
    closeObjectName: "chatClose"

    onIsOpenChanged: {
        if (!root.isOpen)
            field.focus = false;
        else
            list.jumpToEnd();
    }

    function send() {
        if (root.chat.send(field.text)) {
            field.text = "";
            scrollLater.restart();
        }
    }

    function insertEmoji(emoji) {
        field.text = root.chat.withEmoji(field.text, emoji);
        field.cursorPosition = field.text.length;
        field.forceActiveFocus();
    }

    ListView {
        id: list

        objectName: "chatMessages"
        anchors.top: parent.top
        anchors.bottom: emojiBox.top
        width: root.width
        clip: true
        spacing: 12
        topMargin: 12
        bottomMargin: 12
        boundsBehavior: Flickable.StopAtBounds
        model: root.chat.messages

        // Every change of the list lands at its end (a new message, the history).
        onCountChanged: list.jumpToEnd()
        // To the maximum scroll extent, bottom margin included: the first jump lays out the rows
        // near the end, whose heights the extent then counts exactly.
        function jumpToEnd() {
            if (list.count === 0)
                return;
            list.positionViewAtEnd();
            list.forceLayout();
            list.contentY = Math.max(list.originY - list.topMargin, list.originY + list.contentHeight + list.bottomMargin - list.height);
        }

        delegate: Item {
            id: row

            required property double userId
            required property string username
            required property string message
            required property string avatar
            required property bool pending
            required property bool sendFailed
            readonly property bool host: row.userId === root.chat.hostUserId

            objectName: "chatRow"
            width: list.width
            height: Math.max(avatarTile.height, textColumn.implicitHeight)

            RoomAvatarTile {
                id: avatarTile

                anchors.left: parent.left
                anchors.leftMargin: 16
                size: 36
                host: row.host
                letter: root.roomState.initialOf(row.username)
                url: root.roomState.avatarUrl(row.avatar)
            }
            Column {
                id: textColumn

                anchors.left: avatarTile.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 16
                spacing: 3

                Row {
                    width: parent.width
                    spacing: 6

                    Text {
                        objectName: "chatName"
                        text: row.username
                        textFormat: Text.PlainText
                        color: row.host ? Theme.accent : "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                    Rectangle {
                        objectName: "chatHostBadge"
                        visible: row.host
                        anchors.verticalCenter: parent.verticalCenter
                        width: badgeText.implicitWidth + 10
                        height: 18
                        radius: 6
                        color: Qt.rgba(0.655, 0.545, 0.98, 0.2)

                        Text {
                            id: badgeText

                            anchors.centerIn: parent
                            text: "مدیر"
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font.family: Theme.persianFamily
                            font.pixelSize: 10
                            font.weight: Font.Bold
                        }
                    }
                }
                Text {
                    objectName: "chatText"
                    width: parent.width
                    text: row.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    color: "#B8B8BE"
                    opacity: row.pending ? 0.6 : 1
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                }
                Row {
                    objectName: "chatNotSent"
                    visible: row.sendFailed
                    spacing: 4

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyphName: "exclamation"
                        size: 11
                        color: "#FF453A"
                    }
                    Text {
                        text: "ارسال نشد"
                        textFormat: Text.PlainText
                        color: "#FF453A"
                        font.family: Theme.persianFamily
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    Column {
        objectName: "chatEmpty"
        anchors.centerIn: list
        visible: list.count === 0
        spacing: 10
        opacity: 0.5

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyphName: "comments"
            size: 40
            color: "#8E8E93"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "پیامی نیست"
            textFormat: Text.PlainText
            color: "#8E8E93"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
    }

    // After a send, the list moves to its end once the new row is laid out.
    Timer {
        id: scrollLater

        interval: 100
        onTriggered: {
            if (root.isOpen)
                list.jumpToEnd();
        }
    }

    // The emoji picker grows from the input row (220 ms).
    Item {
        id: emojiBox

        objectName: "chatEmojiPicker"
        anchors.bottom: inputRow.top
        width: root.width
        height: root.chat.showEmojis ? 240 : 0
        clip: true
        Behavior on height {
            NumberAnimation {
                duration: 220
                easing.type: Easing.OutCubic
            }
        }

        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            radius: 16
            color: "#17171A"
            border.width: 1
            border.color: "#26262A"

            Item {
                id: emojiHeader

                width: parent.width
                height: 36

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyphName: "smile"
                        size: 14
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "ایموجی‌ها"
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                }
                KitIcon {
                    objectName: "chatEmojiClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    glyphName: "cross-small"
                    size: 14
                    color: "#8E8E93"

                    TapHandler {
                        onTapped: root.chat.showEmojis = false
                    }
                }
            }

            Flickable {
                id: emojiList

                anchors.top: emojiHeader.bottom
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                x: 8
                width: parent.width - 16
                contentHeight: groups.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: groups

                    width: emojiList.width
                    spacing: 8

                    Repeater {
                        model: root.chat.emojiGroups

                        Grid {
                            id: group

                            required property var modelData
                            readonly property real cell: Math.floor(emojiList.width / 8)

                            columns: 8

                            Repeater {
                                model: group.modelData

                                Item {
                                    id: emojiCell

                                    required property string modelData

                                    objectName: "emojiCell"
                                    width: group.cell
                                    height: group.cell

                                    Text {
                                        anchors.centerIn: parent
                                        text: emojiCell.modelData
                                        textFormat: Text.PlainText
                                        font.pixelSize: Math.round(group.cell * 0.55)
                                    }
                                    TapHandler {
                                        onTapped: root.insertEmoji(emojiCell.modelData)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Right to left from the panel's edge: the emoji toggle, the field, the send button.
    Item {
        id: inputRow

        anchors.bottom: parent.bottom
        width: root.width
        height: 68

        Rectangle {
            id: emojiToggle

            objectName: "chatEmojiToggle"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 42
            radius: 21
            color: root.chat.showEmojis ? Theme.accent : "#222226"

            KitIcon {
                anchors.centerIn: parent
                glyphName: "smile"
                size: 18
                color: root.chat.showEmojis ? "black" : Theme.textPrimary
            }
            TapHandler {
                onTapped: {
                    root.chat.toggleEmojis();
                    if (root.chat.showEmojis)
                        field.focus = false;
                }
            }
        }
        Rectangle {
            anchors.left: emojiToggle.right
            anchors.leftMargin: 8
            anchors.right: sendButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            height: 44
            radius: 22
            color: "#1C1C1F"
            border.width: 1
            border.color: field.activeFocus ? Qt.rgba(0.655, 0.545, 0.98, 0.6) : "#2A2A2E"

            TextField {
                id: field

                objectName: "chatField"
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                verticalAlignment: TextInput.AlignVCenter
                placeholderText: "پیام..."
                placeholderTextColor: "#66666E"
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                background: Item {}
                onAccepted: root.send()
            }
        }
        Rectangle {
            id: sendButton

            objectName: "chatSend"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 42
            radius: 21
            color: Theme.accent

            KitIcon {
                anchors.centerIn: parent
                glyphName: "paper-plane"
                size: 17
                color: "black"
            }
            TapHandler {
                onTapped: root.send()
            }
        }
    }
}
