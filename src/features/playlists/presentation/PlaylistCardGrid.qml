pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The playlist grid of the explore and liked screens: five square cells a row, 10 px apart,
// filled from the left at every width, built as they scroll into view. The header (the band
// above the cards) is the screen's; a pull past the threshold asks for a reload.
GridView {
    id: grid

    property real margin: 24
    signal cardTapped(int index)
    signal pulled()

    readonly property real cellSize: (grid.width - 2 * (grid.margin - 5)) / 5

    leftMargin: grid.margin - 5
    rightMargin: grid.margin - 5
    cellWidth: grid.cellSize
    cellHeight: grid.cellSize
    flow: GridView.FlowLeftToRight
    layoutDirection: Qt.LeftToRight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    cacheBuffer: 400
    onDraggingChanged: if (!dragging && grid.contentY < grid.originY - grid.topMargin - 70) grid.pulled()

    // Room below the last row (a footer component would be made outside this file's context,
    // which a bound document refuses).
    bottomMargin: 95

    delegate: Item {
        id: cell

        required property int index
        required property string cover
        required property string name
        required property var titleCount
        required property var likeCount

        objectName: "playlistCell" + cell.index
        width: grid.cellWidth
        height: grid.cellHeight

        PlaylistCard {
            objectName: "playlistCard" + cell.index
            anchors.fill: parent
            anchors.margins: 5
            cover: cell.cover
            name: cell.name
            titleCount: cell.titleCount
            likeCount: cell.likeCount
            onTapped: grid.cardTapped(cell.index)
        }
    }

    KitPullRing {
        flick: grid
    }
}
