import QtQuick
import Nivra

// A poster grid under the floating app bar whose cells are made as they scroll into view:
// right-to-left rows, the count line (and an optional block) in the header, an optional
// footer block, and room below the last row.
GridView {
    id: grid

    property int columns: 3
    property real aspect: 0.585
    property real gap: 10
    property real sidePadding: 20
    property real topSpace: 80
    property real bottomSpace: 100
    property string countText: ""
    // Blocks shown above the count line and below the last row; the grid takes them in.
    property Item headerExtra: null
    property Item footerExtra: null
    readonly property real tileWidth: grid.cellWidth - grid.gap
    readonly property real tileHeight: grid.cellHeight - grid.gap
    // The scroll offset from the top and the largest one.
    readonly property real offset: grid.contentY - grid.originY
    readonly property real maxOffset: Math.max(0, grid.contentHeight - grid.height)

    // Rows run right to left on their own: the inherited mirroring would flip them back.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    leftMargin: grid.sidePadding
    rightMargin: grid.sidePadding - grid.gap
    cellWidth: Math.max(1, (grid.width - 2 * grid.sidePadding + grid.gap) / Math.max(1, grid.columns))
    cellHeight: (grid.cellWidth - grid.gap) / grid.aspect + grid.gap
    layoutDirection: Qt.RightToLeft
    boundsBehavior: Flickable.DragAndOvershootBounds
    cacheBuffer: 600
    clip: false

    // Until the view is scrolled (by the user or by a call), it stays at its top: a header
    // that grows (a count line that appears once loaded) or a model that arrives would
    // otherwise leave the view at its old offset, with the first rows pushed under the app bar.
    property bool keepTop: true
    property bool pinning: false
    function holdTop() {
        if (grid.keepTop && !grid.moving && grid.contentY !== grid.originY) {
            grid.pinning = true;
            grid.contentY = grid.originY;
            grid.pinning = false;
        }
    }
    onContentYChanged: if (!grid.pinning) grid.keepTop = grid.contentY - grid.originY <= 1
    onOriginYChanged: topHold.restart()
    onCountChanged: topHold.restart()
    onModelChanged: topHold.restart()

    // Once the view has laid out the change.
    Timer {
        id: topHold

        interval: 0
        onTriggered: grid.holdTop()
    }

    // Right to left, the view sets its header and footer flush with the outer edge of the first
    // column's cell, which lies one gap beyond the posters: each is one gap wider than the
    // posters' span and keeps its blocks on the posters' span, at its left.
    header: Item {
        id: head

        readonly property BrowseGrid view: GridView.view as BrowseGrid

        width: head.view ? head.view.width - 2 * head.view.sidePadding + head.view.gap : 0
        height: headColumn.height

        Column {
            id: headColumn

            width: head.view ? head.view.width - 2 * head.view.sidePadding : 0

            Item {
                width: 1
                height: (head.view ? head.view.topSpace : 0)
            }
            BrowseSlot {
                width: parent.width
                content: (head.view ? head.view.headerExtra : null)
            }
            Text {
                objectName: "browseCountLine"
                width: parent.width
                height: (head.view ? head.view.countText : "").length > 0 ? 34 : 0
                visible: (head.view ? head.view.countText : "").length > 0
                text: (head.view ? head.view.countText : "")
                color: "#8E8E93"
                font.family: Theme.persianFamily
                font.pixelSize: 13
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
    footer: Item {
        id: foot

        readonly property BrowseGrid view: GridView.view as BrowseGrid

        width: foot.view ? foot.view.width - 2 * foot.view.sidePadding + foot.view.gap : 0
        height: footColumn.height

        Column {
            id: footColumn

            width: foot.view ? foot.view.width - 2 * foot.view.sidePadding : 0

            BrowseSlot {
                width: parent.width
                content: (foot.view ? foot.view.footerExtra : null)
            }
            Item {
                width: 1
                height: (foot.view ? foot.view.bottomSpace : 0)
            }
        }
    }
}
