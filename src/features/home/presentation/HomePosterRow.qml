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

    // Resting cards are drawn from still pictures (see the delegate). Off for comparisons.
    property bool restingPictures: true

    // Whether every resting card built so far shows its still picture.
    function picturesSettled(): bool {
        const entries = root.contentItem.children;
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i]["stillPending"] === true)
                return false;
        }
        return true;
    }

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
    // The page's side margin at the row's start is a header, not the list's right margin: a
    // right-to-left list re-laid out for a widened card drops its right margin (Qt 6.4), and the
    // whole row jumped by it at the first hover.
    header: Item {
        id: headerBox

        readonly property HomePosterRow row: headerBox.ListView.view as HomePosterRow

        width: Kit.contentPadding(headerBox.row ? headerBox.row.windowWidth : 1280)
        height: 1
    }
    topMargin: 12
    boundsBehavior: Flickable.DragAndOvershootBounds
    // A sideways wheel or swipe, and Shift with the wheel, scroll the row; a plain wheel the page.
    RowScroll.enabled: true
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

        // A resting card whose still picture is not shown yet (not built, its poster on its way,
        // or being pictured).
        readonly property bool stillPending: entry.row.restingPictures && !still.ready
                                             && !(builder.card !== null && (builder.card.t > 0 || builder.card.controller.hovered))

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

        // A resting card (not hovered, not widened) is drawn from a still picture of itself:
        // scrolling then moves one plain texture per card instead of every shadow, gradient,
        // image, text and edge of the card (a plain texture, not a layer: a software OpenGL
        // rasteriser draws a layer's render target far slower). The picture reaches 4 px past the
        // card, where its shadow fades to within 2 levels of the page; each pixel it covers costs
        // every frame. While the picture is shown the live card is kept but hidden (hidden, not
        // transparent: the software scene graph still walks a transparent card every frame); the
        // entry watches the pointer for it.
        Item {
            id: live

            readonly property int reach: 4
            // What the user sees of the card while this is hidden (for tests that look).
            readonly property bool shownAsPicture: still.ready

            x: -live.reach
            y: -live.reach
            width: entry.width + 2 * live.reach
            // The card's own height: the entry's spare room below it stays out of the picture.
            height: (builder.card ? builder.card.height : entry.height) + 2 * live.reach
            visible: !still.ready

            Item {
                id: resting

                anchors.fill: parent

                // The software scene graph's pictures are opaque: there the picture carries the
                // page's own colour behind the card.
                Rectangle {
                    anchors.fill: parent
                    visible: still.active && resting.GraphicsInfo.api === GraphicsInfo.Software
                    color: Theme.windowBackground
                }
                Loader {
                    id: builder

                    readonly property BackdropExpandHover card: builder.item as BackdropExpandHover

                    x: live.reach
                    y: live.reach
                    asynchronous: true
                    Component.onCompleted: builder.setSource("qrc:/Nivra/BackdropExpandHover.qml", {
                        "objectName": "homeRowCard" + entry.index,
                        "collapsedWidth": entry.row.cardWidth,
                        "expandedWidth": 16 * entry.row.cardHeight / 9,
                        "cardHeight": entry.row.cardHeight,
                        "showBadge": true,
                        "handlesHover": false,
                        "movie": entry.movie
                    })
                    onLoaded: {
                        builder.card.movie = Qt.binding(() => entry.movie);
                        if (pointer.hovered)
                            builder.card.controller.enter();
                    }
                }
            }
        }
        ItemSnapshot {
            id: still

            objectName: "homeRowStill"
            x: live.x
            y: live.y
            width: live.width
            height: live.height
            source: resting
            active: entry.row.restingPictures && builder.card !== null && builder.card.t === 0
                    && !builder.card.controller.hovered && !builder.card.posterLoading
        }
        Connections {
            target: builder.card
            function onPosterLoadingChanged() { still.refresh(); }
            function onMovieChanged() { still.refresh(); }
        }
        // The card widens while the pointer is over it, its picture shown or not.
        HoverHandler {
            id: pointer

            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
            cursorShape: Qt.PointingHandCursor
            onHoveredChanged: {
                if (builder.card)
                    pointer.hovered ? builder.card.controller.enter() : builder.card.controller.exit();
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
