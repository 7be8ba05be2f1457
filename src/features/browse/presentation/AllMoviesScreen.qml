pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// "/all-movies": one category in a poster grid that grows as it scrolls, with a search over the
// whole category in the app bar. Behaviour lives in AllMoviesState.
Item {
    id: page

    objectName: "allMoviesScreen"

    property string category: "latest-movies"
    readonly property alias screenState: st
    readonly property real padding: BrowseLayout.contentPadding(page.width)
    readonly property int columns: BrowseLayout.posterColumns(page.width, 3)

    AllMoviesState {
        id: st

        objectName: "allMoviesState"
        category: page.category
    }

    Rectangle {
        anchors.fill: parent
        color: "#0A0A0A"
    }

    AmbientPage {
        anchors.fill: parent

        SkeletonMovieGrid {
            objectName: "allMoviesSkeleton"
            anchors.fill: parent
            visible: st.viewMode === "loading"
            columns: page.columns
            tileCount: BrowseLayout.desktop(page.width) ? 12 : 9
            aspect: 0.585
            insetLeft: page.padding
            insetRight: page.padding
            insetTop: 80
        }

        BrowseStateView {
            anchors.fill: parent
            visible: st.viewMode === "error"
            glyph: 58517
            text: st.error
            retry: true
            onRetryTapped: st.reload()
        }
        BrowseStateView {
            objectName: "allMoviesSearchEmpty"
            anchors.fill: parent
            visible: st.viewMode === "searchEmpty"
            glyph: 61461
            text: "چیزی پیدا نشد"
            subText: "نامِ دیگری یا املایِ دیگری را امتحان کنید"
        }
        BrowseStateView {
            anchors.fill: parent
            visible: st.viewMode === "empty"
            glyph: 58460
            text: "فیلمی یافت نشد"
            subText: "لطفاً بعداً دوباره امتحان کنید"
        }

        // Taps outside the cards close the search.
        MouseArea {
            anchors.fill: parent
            visible: st.viewMode === "grid" && st.searchOpen
            onClicked: st.closeSearch()
        }

        BrowseGrid {
            id: grid

            objectName: "allMoviesGrid"
            anchors.fill: parent
            visible: st.viewMode === "grid"
            model: st.titles
            columns: page.columns
            sidePadding: page.padding
            countText: st.countText
            footerExtra: dots
            onOffsetChanged: st.scrolled(grid.offset, grid.maxOffset)
            onContentHeightChanged: st.scrolled(grid.offset, grid.maxOffset)

            delegate: Item {
                id: cell

                required property int index
                required property var movie

                width: grid.cellWidth
                height: grid.cellHeight

                PosterCard {
                    width: grid.tileWidth
                    height: grid.tileHeight
                    movie: cell.movie
                    cardWidth: grid.tileWidth
                    cardHeight: grid.tileWidth * 1.5
                    liftOnHover: true
                    fillCell: true
                    onTapped: st.openMovie(cell.index)
                }
            }
        }

        Item {
            id: dots

            visible: st.showMoreCell

            height: 60

            SkeletonInlineDots {
                anchors.centerIn: parent
            }
        }
    }

    FloatingAppBar {
        objectName: "allMoviesAppBar"
        anchors.top: parent.top
        width: parent.width
        title: st.title
        fixedCenter: true
        onBack: st.back()
    }

    // The search pill sits where the bar keeps its trailing control, and widens towards the middle.
    BrowseSearchField {
        objectName: "allMoviesSearch"
        x: 16
        y: 8
        open: st.searchOpen
        text: st.searchText
        openWidth: BrowseLayout.searchWidth(page.width)
        onToggled: st.toggleSearch()
        onEdited: (text) => st.setSearchText(text)
    }
}
