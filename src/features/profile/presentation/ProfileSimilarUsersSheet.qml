pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The friend search's results when no username matched exactly, one row per user in the
// server's order. A row closes the sheet and opens that user's profile (the caller's
// `userChosen`). The owner makes a new sheet for every result and destroys it once closed.
PremiumSheet {
    id: root

    // The list model of the users found (roles userId, name, username, initial, imageUrl,
    // verified).
    property var rows: null

    signal userChosen(var userId)

    objectName: "similarUsersSheet"

    Column {
        width: parent.width
        spacing: 12

        ModalHeader {
            width: parent.width
            title: "کاربران مشابه"
            closable: true
            onCloseTapped: root.close()
        }
        ListView {
            id: list

            objectName: "similarUsersList"
            width: parent.width
            height: Math.min(contentHeight, (root.parent ? root.parent.height : contentHeight) * 0.6)
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: root.rows

            delegate: Item {
                id: row

                required property double userId
                required property string name
                required property string username
                required property string initial
                required property string imageUrl
                required property bool verified
                required property int index

                objectName: "similarUserRow"
                width: ListView.view.width
                height: 64

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: 2
                    radius: 14
                    color: hover.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                }
                UserListAvatar {
                    id: avatar

                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    size: 44
                    imageUrl: row.imageUrl
                    initial: row.initial
                }
                Column {
                    anchors.right: avatar.left
                    anchors.rightMargin: 12
                    anchors.left: arrow.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Row {
                        width: parent.width
                        layoutDirection: Qt.RightToLeft
                        spacing: 4

                        Text {
                            objectName: "similarUserName"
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
                    Text {
                        objectName: "similarUserUsername"
                        width: parent.width
                        horizontalAlignment: Text.AlignRight
                        text: "@" + row.username
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.textMuted
                        font.family: Theme.latinFamily
                        font.pixelSize: 12
                    }
                }
                KitIcon {
                    id: arrow

                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    glyphName: "angle-small-left"
                    size: 18
                    color: Theme.textMuted
                }
                HoverHandler {
                    id: hover

                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: {
                        root.close();
                        root.userChosen(row.userId);
                    }
                }
            }
        }
    }
}
