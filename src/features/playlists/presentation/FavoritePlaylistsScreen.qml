pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// "/favorite-playlists": the playlists the user liked; a tap takes the like back. Laid out left
// to right: the grid fills each row from the left. Behaviour lives in
// FavoritePlaylistsScreenState.
Rectangle {
    id: page

    objectName: "favoritePlaylistsScreen"

    readonly property alias pageState: st
    readonly property real margin: page.width >= 600 ? 24 : 18
    // The cards start below the back button (70 px down, 40 px high) rather than under it: at
    // the right margin it sat on the first row's right-hand card.
    readonly property real bandTop: 70 + 40 + 12

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    FavoritePlaylistsScreenState {
        id: st
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        PlaylistCardGrid {
            id: grid

            objectName: "favoritePlaylistsGrid"
            anchors.fill: parent
            margin: page.margin
            model: st.cards
            onCardTapped: (index) => st.unlike(index)
            onPulled: st.reload()
            topMargin: page.bandTop + 4 - 5
        }

        // What stands above the cards moves with them: the grid's own header is not made while
        // the grid is empty, and the states below show exactly then.
        Item {
            id: above

            x: page.margin
            y: -(grid.contentY + grid.topMargin)
            width: page.width - 2 * page.margin
            height: 1

            Item {
                id: band

                objectName: "favoritePlaylistsBand"
                y: page.bandTop
                width: parent.width
                height: st.status === FavoritePlaylistsScreenState.Empty ? 500 : 300
                visible: st.status !== FavoritePlaylistsScreenState.Ready

                SkeletonPlaylistRows {
                    objectName: "favoritePlaylistsSkeleton"
                    width: parent.width
                    count: 4
                    height: 300
                    clip: true
                    visible: st.status === FavoritePlaylistsScreenState.Loading
                }
                Text {
                    objectName: "favoritePlaylistsError"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: st.status === FavoritePlaylistsScreenState.Error
                    text: st.error
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "#9E9E9E"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                }
                Column {
                    objectName: "favoritePlaylistsEmpty"
                    anchors.centerIn: parent
                    spacing: 14
                    visible: st.status === FavoritePlaylistsScreenState.Empty

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 59809
                        size: 72
                        color: "#757575"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: st.emptyText
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 16
                        font.weight: 700
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: st.emptyHint
                        textFormat: Text.PlainText
                        color: "#9E9E9E"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                    }
                    Item {
                        width: 1
                        height: 6
                    }
                    MetallicButton {
                        objectName: "favoritePlaylistsExplore"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 220
                        height: 48
                        label: "اکتشاف پلی‌لیست‌ها"
                        glyph: 61461
                        onTapped: st.openExplore()
                    }
                }
            }
        }
    }

    Text {
        objectName: "favoritePlaylistsTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 22
        text: "مورد علاقه‌ها"
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font.family: Theme.persianFamily
        font.pixelSize: 20
        font.weight: 800
    }
    PlaylistChevronButton {
        objectName: "favoritePlaylistsBack"
        anchors.right: parent.right
        anchors.rightMargin: page.margin
        y: 70
        onTapped: st.back()
    }
}
