pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The playlists tab: the manage and explore pills, then the last ten playlists in rows of
// five cells of one width (the last row keeps the width of the others), or the empty state
// that creates the first one.
Item {
    id: root

    property ProfileScreenState profile
    property real margin: 20

    readonly property real cellWidth: (width - 2 * margin - 4 * 12) / 5

    implicitHeight: 16 + head.height + 14 + (empty.visible ? empty.height : grid.height) + 8

    component Pill: Rectangle {
        id: pill

        property int glyph: 0
        property string label: ""

        signal tapped()

        width: pillRow.implicitWidth + 24
        height: 34
        radius: 17
        color: pillArea.containsMouse ? Qt.rgba(1, 1, 1, 0.09) : Qt.rgba(1, 1, 1, 0.05)

        Row {
            id: pillRow

            anchors.centerIn: parent
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: pill.glyph
                size: 14
                color: Theme.textMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.label
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.persianFamily
                font.pixelSize: 12
                font.weight: Font.Bold
            }
        }
        MouseArea {
            id: pillArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: pill.tapped()
        }
    }

    Item {
        id: head

        x: root.margin
        y: 16
        width: root.width - 2 * root.margin
        height: 34

        Pill {
            objectName: "managePlaylists"
            anchors.right: parent.right
            glyph: 0xE837
            label: "مدیریت پلی‌لیست‌ها"
            onTapped: root.profile.openPlaylistManager()
        }
        Pill {
            objectName: "explorePlaylists"
            anchors.left: parent.left
            glyph: 0xF015
            label: "اکسپلور پلی‌لیست‌ها"
            onTapped: root.profile.explorePlaylists()
        }
    }

    Column {
        id: empty

        objectName: "playlistsEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        y: head.y + head.height + 14
        visible: root.profile !== null && root.profile.playlistCount === 0
        topPadding: 22
        bottomPadding: 22
        spacing: 12

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: 0xE837
            size: 34
            color: Theme.textMuted
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "هنوز پلی‌لیستی نساخته‌اید"
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
        HoverLift {
            objectName: "createFirstPlaylist"
            anchors.horizontalCenter: parent.horizontalCenter
            width: createRow.implicitWidth + 36
            height: 44

            Rectangle {
                anchors.fill: parent
                radius: 14
                color: "#161616"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.08)

                Row {
                    id: createRow

                    anchors.centerIn: parent
                    layoutDirection: Qt.RightToLeft
                    spacing: 8

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xEE7F
                        size: 16
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "ساخت پلی‌لیست"
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyphName: "angle-left"
                        size: 12
                        color: Theme.textMuted
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.profile.createPlaylist()
                }
            }
        }
    }

    Grid {
        id: grid

        objectName: "playlistGrid"
        x: root.margin
        y: head.y + head.height + 14
        visible: !empty.visible
        columns: 5
        spacing: 12
        layoutDirection: Qt.RightToLeft

        Repeater {
            model: root.profile ? root.profile.playlists : null

            delegate: PlaylistCard {
                id: card

                required property int index
                required property string playlistName
                required property string coverUrl
                required property var titles
                required property var likes

                objectName: "playlistCard" + card.index
                width: root.cellWidth
                height: root.cellWidth
                cover: card.coverUrl
                name: card.playlistName
                titleCount: card.titles
                likeCount: card.likes
                onTapped: root.profile.openPlaylist(card.index)
            }
        }
    }
}
