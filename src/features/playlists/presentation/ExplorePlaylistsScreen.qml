pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// "/explore-playlists": the server's playlists, most liked first, with the name search above
// them and the pill to the liked list. Laid out left to right: the grid fills each row from the
// left. Behaviour lives in ExplorePlaylistsScreenState.
Rectangle {
    id: page

    objectName: "explorePlaylistsScreen"

    readonly property alias pageState: st
    readonly property real margin: page.width >= 600 ? 24 : 18

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    ExplorePlaylistsScreenState {
        id: st
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        PlaylistCardGrid {
            id: grid

            objectName: "explorePlaylistsGrid"
            anchors.fill: parent
            margin: page.margin
            model: st.cards
            onCardTapped: (index) => st.open(index)
            onPulled: st.reload()
            topMargin: 80 + 48 + 4 - 5
        }

        // What stands above the cards moves with them: the grid's own header is not made while
        // the grid is empty, and the states below show exactly then.
        Item {
            id: above

            x: page.margin
            y: -(grid.contentY + grid.topMargin)
            width: page.width - 2 * page.margin
            height: 1

            Rectangle {
                id: search

                objectName: "explorePlaylistsSearch"
                x: (parent.width - width) / 2
                y: 80
                width: Math.min(540, page.width - 2 * page.margin)
                height: 48
                radius: 22
                color: Qt.rgba(1, 1, 1, 0.06)
                border.width: 1
                border.color: searchField.activeFocus ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.5) : Qt.rgba(1, 1, 1, 0.08)

                KitIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 61461
                    size: 18
                    color: Theme.primary
                }
                TextField {
                    id: searchField

                    objectName: "explorePlaylistsQuery"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 44
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: st.query
                    placeholderText: "جستجو در پلی‌لیست‌ها..."
                    placeholderTextColor: Theme.textMuted
                    horizontalAlignment: TextInput.AlignRight
                    color: Theme.textPrimary
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                    background: null
                    onTextEdited: st.query = searchField.text
                }
            }
            Item {
                id: band

                objectName: "explorePlaylistsBand"
                y: search.y + search.height
                width: parent.width
                height: st.status === ExplorePlaylistsScreenState.Empty ? 400 : 300
                visible: st.status !== ExplorePlaylistsScreenState.Ready

                SkeletonPlaylistRows {
                    objectName: "explorePlaylistsSkeleton"
                    width: parent.width
                    count: 4
                    height: 300
                    clip: true
                    visible: st.status === ExplorePlaylistsScreenState.Loading
                }
                Text {
                    objectName: "explorePlaylistsError"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: st.status === ExplorePlaylistsScreenState.Error
                    text: st.error
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "#9E9E9E"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                }
                Column {
                    objectName: "explorePlaylistsEmpty"
                    anchors.centerIn: parent
                    spacing: 12
                    visible: st.status === ExplorePlaylistsScreenState.Empty

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 61461
                        size: 64
                        color: "#757575"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: st.emptyText
                        textFormat: Text.PlainText
                        color: "#9E9E9E"
                        font.family: Theme.persianFamily
                        font.pixelSize: 15
                    }
                }
            }
        }
    }

    Text {
        objectName: "explorePlaylistsTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 22
        text: "کاوش"
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font.family: Theme.persianFamily
        font.pixelSize: 20
        font.weight: 800
    }
    PlaylistChevronButton {
        objectName: "explorePlaylistsBack"
        anchors.right: parent.right
        anchors.rightMargin: page.margin
        y: 70
        onTapped: st.back()
    }
    Rectangle {
        id: pill

        objectName: "explorePlaylistsFavorites"
        anchors.left: parent.left
        anchors.leftMargin: page.margin
        y: 70
        width: pillText.implicitWidth + 32
        height: 40
        radius: 20
        color: pillArea.containsMouse ? Qt.rgba(0x1A / 255, 0x1A / 255, 0x1A / 255, 0.85) : Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.6)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)

        Text {
            id: pillText

            anchors.centerIn: parent
            text: "مورد علاقه‌ها"
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pixelSize: 13
            font.weight: 700
        }
        MouseArea {
            id: pillArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: st.openFavorites()
        }
    }
}
