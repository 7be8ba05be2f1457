pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// "/favorites": the saved titles in three tabs with counts. Behaviour lives in FavoritesState.
Item {
    id: page

    objectName: "favoritesScreen"

    readonly property alias screenState: st
    readonly property bool desktop: BrowseLayout.desktop(page.width)
    readonly property real padding: BrowseLayout.contentPadding(page.width)

    FavoritesState {
        id: st

        objectName: "favoritesState"
    }

    Rectangle {
        anchors.fill: parent
        color: "#0A0A0A"
    }

    AmbientPage {
        anchors.fill: parent

        BrowseGrid {
            id: grid

            objectName: "favoritesGrid"
            anchors.fill: parent
            model: st.viewMode === "grid" ? st.titles : null
            columns: page.desktop ? 6 : 3
            aspect: 2 / 3
            sidePadding: page.padding
            countText: st.countText
            headerExtra: tabs
            footerExtra: stateBlock

            delegate: Item {
                id: cell

                required property int index
                required property var movie
                required property string ratingText
                required property string yearGenre

                width: grid.cellWidth
                height: grid.cellHeight

                BrowseTitleCard {
                    width: grid.tileWidth
                    height: grid.tileHeight
                    movie: cell.movie
                    yearGenre: cell.yearGenre
                    badgeText: cell.ratingText
                    badgeGlyph: 61865
                    showHeart: true
                    onOpened: st.openMovie(cell.index)
                    onHeartTapped: st.removeAt(cell.index)
                }
            }
        }

        Item {
            id: tabs

            height: 50
            // The tabs run in reading order, right to left, as everywhere in the app.
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true

            PremiumSegmented {
                objectName: "favoritesTabs"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 38
                options: st.tabLabels
                selectedIndex: st.tab
                onIndexTapped: (index) => { st.tab = index; }
            }
        }

        Item {
            id: stateBlock

            visible: st.viewMode !== "grid"

            height: st.viewMode === "loading" ? 420 : (st.viewMode === "error" ? 300 : 500)

            SkeletonMovieGrid {
                anchors.fill: parent
                visible: st.viewMode === "loading"
                columns: page.desktop ? 6 : 3
                tileCount: page.desktop ? 12 : 9
                aspect: 2 / 3
            }
            Text {
                anchors.centerIn: parent
                visible: st.viewMode === "error"
                text: st.error
                color: "#8E8E93"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            BrowseStateView {
                objectName: "favoritesEmpty"
                anchors.fill: parent
                visible: st.viewMode === "empty"
                glyph: 59809
                text: "لیست خالی است"
                subText: "هنوز هیچ فیلم یا سریالی را ذخیره نکرده‌اید."
            }
        }
    }

    FloatingAppBar {
        objectName: "favoritesAppBar"
        anchors.top: parent.top
        width: parent.width
        title: "ذخیره‌شده‌ها"
        onBack: st.back()
    }
}
