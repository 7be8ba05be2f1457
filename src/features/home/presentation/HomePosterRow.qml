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

    // A resting card (not hovered, not widened) is drawn from one cached layer, shadow and
    // all: scrolling then moves one picture per card instead of blending its shadow, frame,
    // poster, shade, badge, titles and edge again every frame. Off for comparisons.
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

        width: resting.card ? resting.card.width : entry.row.cardWidth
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

        // The layer reaches past the card by the shadow's extent, so the shadow is part of it.
        Item {
            id: resting

            readonly property int reach: 40
            readonly property BackdropExpandHover card: builder.item as BackdropExpandHover

            x: -resting.reach
            y: -resting.reach
            width: entry.width + 2 * resting.reach
            height: entry.row.cardHeight + 40 + 2 * resting.reach
            layer.enabled: entry.row.restingLayers && resting.card !== null && resting.card.t === 0
                           && !resting.card.controller.hovered

            Loader {
                id: builder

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
                onLoaded: (builder.item as BackdropExpandHover).movie = Qt.binding(() => entry.movie)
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
