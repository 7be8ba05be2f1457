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

    // Resting cards are drawn from cached layers (see the delegate). Off for comparisons.
    property bool restingLayers: true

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
    cacheBuffer: 0
    model: root.rowModel
    // No bound components here: Qt 6.4 cannot build the footer of a bound list that a Loader
    // creates. Delegates reach the row through the attached view.
    delegate: Item {
        id: entry

        required property int index
        required property var movie
        readonly property HomePosterRow row: entry.ListView.view as HomePosterRow

        width: builder.card ? builder.card.width : entry.row.cardWidth
        height: entry.row.cardHeight + 40

        // Until its card is built the entry shows the card's dark face: cards are built a few
        // per frame, so a row appears at once and never holds a frame up.
        Rectangle {
            objectName: "homeRowCardPending"
            visible: builder.status !== Loader.Ready
            width: entry.row.cardWidth
            height: entry.row.cardHeight
            radius: Theme.cardRadius
            color: Theme.surface
        }

        // A resting card (not hovered, not widened) is drawn from one cached layer: scrolling
        // then moves one picture per card instead of every shadow, gradient, image, text and
        // edge of the card. The layer reaches half the gap past the card, over the page's own
        // colour (the software scene graph's layers are opaque), so its shadow stays in it.
        Item {
            id: resting

            readonly property int reach: Math.floor(entry.row.spacing / 2)

            x: -resting.reach
            y: -resting.reach
            width: entry.width + 2 * resting.reach
            height: entry.height + 2 * resting.reach
            layer.enabled: entry.row.restingLayers && builder.card !== null && builder.card.t === 0
                           && !builder.card.controller.hovered

            Rectangle {
                anchors.fill: parent
                visible: resting.layer.enabled
                color: Theme.windowBackground
            }
            Loader {
                id: builder

                readonly property BackdropExpandHover card: builder.item as BackdropExpandHover

                x: resting.reach
                y: resting.reach
                asynchronous: true
                Component.onCompleted: builder.setSource("qrc:/Nivra/BackdropExpandHover.qml", {
                    "objectName": "homeRowCard" + entry.index,
                    "collapsedWidth": entry.row.cardWidth,
                    "expandedWidth": 16 * entry.row.cardHeight / 9,
                    "cardHeight": entry.row.cardHeight,
                    "showBadge": true,
                    "movie": entry.movie
                })
                onLoaded: builder.card.movie = Qt.binding(() => entry.movie)
            }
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
