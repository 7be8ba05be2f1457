pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// "/filtered-movies": the titles of one genre or country, grown by the view-more button.
// Behaviour lives in FilteredMoviesState.
Item {
    id: page

    objectName: "filteredMoviesScreen"

    property string filterType: "genre"
    property string filterValue: ""
    property var persianLabel: undefined
    readonly property alias screenState: st

    FilteredMoviesState {
        id: st

        objectName: "filteredMoviesState"
        filterType: page.filterType
        filterValue: page.filterValue
        persianLabel: page.persianLabel
    }

    Rectangle {
        anchors.fill: parent
        color: "#0A0A0A"
    }

    AmbientPage {
        anchors.fill: parent

        Grid {
            id: placeholders

            objectName: "filteredMoviesSkeleton"
            visible: st.viewMode === "loading"
            x: 32
            y: 80
            columns: 3
            spacing: 10
            readonly property real tile: (page.width - 64 - 20) / 3

            Repeater {
                model: 9

                SkeletonPosterCard {
                    inCell: true
                    cellWidth: placeholders.tile
                    cellHeight: placeholders.tile / 0.585
                    width: placeholders.tile
                    height: placeholders.tile / 0.585
                }
            }
        }

        BrowseStateView {
            anchors.fill: parent
            visible: st.viewMode === "error"
            glyph: 58517
            text: st.error
            retry: true
            onRetryTapped: st.retry()
        }
        BrowseStateView {
            objectName: "filteredMoviesEmpty"
            anchors.fill: parent
            visible: st.viewMode === "empty"
            glyphName: "film"
            text: st.emptyText
        }

        BrowseGrid {
            id: grid

            objectName: "filteredMoviesGrid"
            anchors.fill: parent
            visible: st.viewMode === "grid"
            model: st.titles
            columns: BrowseLayout.gridColumns(page.width)
            sidePadding: 32
            countText: st.countText
            bottomSpace: 65
            footerExtra: viewMore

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

        BrowseViewMore {
            id: viewMore

            visible: st.hasMore

            busy: st.loadingMore
            onTapped: st.viewMore()
        }
    }

    FloatingAppBar {
        objectName: "filteredMoviesAppBar"
        anchors.top: parent.top
        width: parent.width
        title: st.title
        onBack: st.back()
    }
}
