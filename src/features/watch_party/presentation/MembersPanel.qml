pragma ComponentBehavior: Bound

import QtQuick
import Nivra

// The room's members: a side panel against the left edge, with every member (the disconnected
// too), its status, the own row "شما", the host's badge and, for the host alone, a button that
// asks to remove a member.
RoomSidePanel {
    id: root

    required property WatchPartyPlayerScreenState roomState
    readonly property RoomMembersPanelState panel: root.roomState.membersPanel
    // The kick button of a row: the room player asks before it removes the member.
    signal kickRequested(double userId, string username)

    objectName: "membersPanel"
    width: Math.max(280, Math.min(360, (parent ? parent.width : 0) * 0.7))
    atRightEdge: false
    glyphName: "users"
    // The count in Western digits, kept left to right after the title.
    title: "اعضا " + "\u2066" + root.panel.countText.trim() + "\u2069"
    titleObjectName: "membersTitle"
    closeObjectName: "membersClose"
    closeSize: 30
    closeGlyphSize: 13
    closeColor: Qt.rgba(1, 1, 1, 0.1)
    closeBorderWidth: 1
    closeBorderColor: Qt.rgba(1, 1, 1, 0.12)

    ListView {
        id: list

        objectName: "membersList"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.width
        clip: true
        spacing: 8
        topMargin: 12
        bottomMargin: 12
        boundsBehavior: Flickable.StopAtBounds
        model: root.panel.members

        delegate: Rectangle {
            id: row

            required property double userId
            required property string username
            required property string avatar
            required property string status
            required property bool isCreator
            readonly property bool own: row.userId === root.panel.currentUserId
            readonly property color statusColor: root.panel.statusColor(row.status)

            objectName: "memberRow"
            x: 12
            width: list.width - 24
            height: 60
            radius: 14
            color: row.own ? Qt.rgba(0.655, 0.545, 0.98, 0.1) : "#161619"
            border.width: 1
            border.color: row.own ? Qt.rgba(0.655, 0.545, 0.98, 0.25) : "#202024"

            RoomAvatarTile {
                id: avatarTile

                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                size: 40
                host: row.isCreator
                letter: root.roomState.initialOf(row.username)
                url: root.roomState.avatarUrl(row.avatar)

                // The status dot on the avatar's lower outer corner.
                Rectangle {
                    objectName: "memberStatusDot"
                    x: parent.width - width + 1
                    y: parent.height - height + 1
                    width: 12
                    height: 12
                    radius: 6
                    color: row.statusColor
                    border.width: 2
                    border.color: "#161619"
                }
            }
            Column {
                anchors.left: avatarTile.right
                anchors.leftMargin: 10
                anchors.right: kickButton.visible ? kickButton.left : parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3

                Row {
                    width: parent.width
                    spacing: 6

                    Text {
                        objectName: "memberName"
                        width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 6 : 0))
                        text: row.own ? "شما" : row.username
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: row.isCreator ? Theme.accent : "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                    Rectangle {
                        id: badge

                        objectName: "memberHostBadge"
                        visible: row.isCreator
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
                    objectName: "memberStatus"
                    text: root.panel.statusText(row.status)
                    textFormat: Text.PlainText
                    color: row.statusColor
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
            }
            Rectangle {
                id: kickButton

                objectName: "memberKick"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: root.panel.kickAllowed && root.panel.canKick(row.userId, row.isCreator)
                width: 32
                height: 32
                radius: 16
                color: Qt.rgba(1, 0.27, 0.23, 0.16)
                border.width: 1
                border.color: Qt.rgba(1, 0.27, 0.23, 0.4)

                KitIcon {
                    anchors.centerIn: parent
                    glyphName: "user-minus"
                    size: 14
                    color: "#FF453A"
                }
                TapHandler {
                    onTapped: root.kickRequested(row.userId, row.username)
                }
            }
        }
    }

    Column {
        objectName: "membersEmpty"
        anchors.centerIn: list
        visible: list.count === 0
        spacing: 10
        opacity: 0.5

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyphName: "users"
            size: 40
            color: "#8E8E93"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "عضوی نیست"
            textFormat: Text.PlainText
            color: "#8E8E93"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
    }
}
