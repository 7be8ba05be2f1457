pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The home feed's row of posters, right to left, ending in the see-all tile. The desktop
// layout (window 800 px and wider) shows at most 15 titles of 158 x 237; the narrow one all
// titles at 140 x 210.
ListView {
    id: root

    property var items: []
    property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property bool desktop: Kit.useDesktopLayout(root.windowWidth)
    readonly property int titleCount: Kit.posterRowTitles(root.items ? root.items.length : 0, root.desktop)
    readonly property real cardWidth: root.desktop ? 158 : 140
    readonly property real cardHeight: root.desktop ? 237 : 210

    signal titleTapped(var movie)
    signal seeAll()

    // The card of title `index` (null when not built).
    function cardAt(index) {
        // Found by name among the delegate's children: the delegate's type has no name to
        // look its `card` up on.
        const entry = root.itemAtIndex(index);
        if (!entry)
            return null;
        for (let i = 0; i < entry.children.length; ++i) {
            if (entry.children[i].objectName === "rowCard" + index)
                return entry.children[i];
        }
        return null;
    }

    objectName: "posterRow"
    orientation: ListView.Horizontal
    RowScroll.enabled: true
    layoutDirection: Qt.RightToLeft
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    implicitHeight: root.desktop ? 285 : 258
    spacing: root.desktop ? 18 : 0
    leftMargin: root.desktop ? Kit.desktopRowLeadPadding(root.windowWidth) : 814 / 3
    rightMargin: root.desktop ? Kit.contentPadding(root.windowWidth) : 14
    topMargin: 12
    boundsBehavior: Flickable.DragAndOvershootBounds
    clip: false
    cacheBuffer: 400
    model: root.titleCount + 1
    delegate: Item {
        id: entry

        required property int index
        readonly property bool isTile: entry.index >= root.titleCount

        width: entry.isTile ? tile.width + (root.desktop ? 0 : 14) : card.width
        height: root.cardHeight + 40

        PosterCard {
            id: card

            objectName: "rowCard" + entry.index
            visible: !entry.isTile
            movie: entry.isTile ? ({}) : root.items[entry.index]
            cardWidth: root.cardWidth
            cardHeight: root.cardHeight
            showBadge: true
            expandOnHover: true
            liftOnHover: true
            marginRight: root.desktop ? 0 : 14
            onTapped: root.titleTapped(root.items[entry.index])
        }
        SeeAllTile {
            id: tile

            objectName: "seeAllTile"
            visible: entry.isTile
            anchors.right: parent.right
            anchors.rightMargin: root.desktop ? 0 : 14
            tileWidth: root.cardWidth
            tileHeight: root.cardHeight
            onTapped: root.seeAll()
        }
    }
}
