import QtQuick
import Nivra

// A home section's row of widening poster cards over its list model, ending in the see-all
// tile. Cards are laid out like the kit's poster row.
ListView {
    id: root

    property var rowModel: null
    property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property bool desktop: Kit.useDesktopLayout(root.windowWidth)
    readonly property real cardWidth: root.desktop ? 158 : 140
    readonly property real cardHeight: root.desktop ? 237 : 210

    signal titleTapped(int index)
    signal seeAll()

    objectName: "homePosterRow"
    orientation: ListView.Horizontal
    layoutDirection: Qt.RightToLeft
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    implicitHeight: root.desktop ? 285 : 258
    spacing: root.desktop ? 18 : 14
    leftMargin: root.desktop ? Kit.desktopRowLeadPadding(root.windowWidth) : 814 / 3
    rightMargin: Kit.contentPadding(root.windowWidth)
    topMargin: 12
    boundsBehavior: Flickable.DragAndOvershootBounds
    clip: false
    cacheBuffer: 400
    model: root.rowModel
    // No bound components here: Qt 6.4 cannot build the footer of a bound list that a Loader
    // creates. Delegates reach the row through the attached view.
    delegate: Item {
        id: entry

        required property int index
        required property var movie
        readonly property HomePosterRow row: entry.ListView.view as HomePosterRow

        width: card.width
        height: entry.row.cardHeight + 40

        BackdropExpandHover {
            id: card

            objectName: "homeRowCard" + entry.index
            movie: entry.movie
            collapsedWidth: entry.row.cardWidth
            expandedWidth: 16 * entry.row.cardHeight / 9
            cardHeight: entry.row.cardHeight
            showBadge: true
        }
        TapHandler {
            onTapped: entry.row.titleTapped(entry.index)
        }
    }
    footer: Item {
        id: footerBox

        readonly property HomePosterRow row: footerBox.ListView.view as HomePosterRow

        width: tile.width + (footerBox.row.desktop ? 18 : 14)
        height: footerBox.row.cardHeight + 40

        SeeAllTile {
            id: tile

            objectName: "seeAllTile"
            anchors.left: parent.left
            tileWidth: footerBox.row.cardWidth
            tileHeight: footerBox.row.cardHeight
            onTapped: footerBox.row.seeAll()
        }
    }
}
