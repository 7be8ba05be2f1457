pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The followers or the followed users of one user, in the kit's bottom sheet. The list is asked
// for when the sheet is made; the owner makes a new sheet for every opening and destroys it once
// closed. What differs between the own and a public profile are inputs: whose list and which
// (`userId`, `followers`), the list area's height, whether a name falls back to the username,
// and how avatar paths are recognised as addresses.
PremiumSheet {
    id: root

    // 0: the signed-in user.
    property double userId: 0
    property bool followers: true
    property bool nameFromUsername: false
    property bool httpPrefixUrls: false
    property real areaHeight: 300
    readonly property alias list: list

    objectName: "followListSheet"

    FollowListState {
        id: list

        userId: root.userId
        followers: root.followers
        nameFromUsername: root.nameFromUsername
        httpPrefixUrls: root.httpPrefixUrls
        onCloseRequested: root.close()
    }

    Column {
        width: parent.width
        spacing: 12

        ModalHeader {
            objectName: "followListHeader"
            width: parent.width
            title: list.title
            closable: true
            onCloseTapped: root.close()
        }
        Item {
            objectName: "followListArea"
            width: parent.width
            height: root.areaHeight
            clip: true

            SkeletonListItems {
                objectName: "followListSkeleton"
                width: parent.width
                visible: list.status === FollowListState.Loading
                count: 5
                avatar: true
            }
            Text {
                objectName: "followListMessage"
                anchors.centerIn: parent
                visible: list.status === FollowListState.Error || list.status === FollowListState.Empty
                text: list.statusText
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            ListView {
                objectName: "followListRows"
                anchors.fill: parent
                visible: list.status === FollowListState.Ready
                boundsBehavior: Flickable.StopAtBounds
                model: list.rows

                delegate: Item {
                    id: row

                    required property string name
                    required property string initial
                    required property string imageUrl
                    required property bool verified
                    required property int index

                    objectName: "followListRow"
                    width: ListView.view.width
                    height: 60

                    UserListAvatar {
                        id: avatar

                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        size: 40
                        imageUrl: row.imageUrl
                        initial: row.initial
                    }
                    Row {
                        anchors.right: avatar.left
                        anchors.rightMargin: 12
                        anchors.left: view.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        layoutDirection: Qt.RightToLeft
                        spacing: 4

                        Text {
                            objectName: "followListName"
                            width: Math.min(implicitWidth, parent.width - (tick.visible ? tick.width + 4 : 0))
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.textPrimary
                            font.family: Theme.persianFamily
                            font.pixelSize: 15
                            font.weight: Font.Bold
                        }
                        VerifiedTick {
                            id: tick

                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.verified
                            size: 14
                        }
                    }
                    MetallicButton {
                        id: view

                        objectName: "followListView"
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 76
                        height: 34
                        cornerRadius: 12
                        label: "مشاهده"
                        primary: true
                        onTapped: list.openProfile(row.index)
                    }
                }
            }
        }
    }
}
