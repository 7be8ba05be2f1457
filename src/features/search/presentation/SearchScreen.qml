pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The search screen (tab 4 and "/search"): the pill field, the type chips, and by the query
// state the idle rows, the loading grid, the error, no result, or the result grid with its
// header and footer rows. The page is one grid whose header carries everything above the
// cells, so cells are built only as they scroll into view. Behaviour lives in
// SearchScreenState.
Item {
    id: page

    objectName: "searchScreen"

    // True as tab 4 of the shell.
    property bool embedded: false
    // The tab pager keeps the page (query and results) while another tab is shown.
    readonly property bool keepAlive: true
    readonly property alias searchState: st
    readonly property alias grid: grid
    readonly property bool desktop: Kit.useDesktopLayout(page.width)
    readonly property real padding: Kit.contentPadding(page.width)
    readonly property real gridInset: page.desktop ? page.padding : 10
    readonly property int columns: page.desktop ? page.gridColumns(page.width) : 3
    readonly property real cellWidth: Math.max(1, (page.width - 2 * page.gridInset + 16) / page.columns)
    readonly property real cellHeight: (page.cellWidth - 16) / 0.58 + 18

    function gridColumns(w: real): int {
        if (w < 500)
            return 3;
        if (w < 700)
            return 4;
        if (w < 1000)
            return 5;
        if (w < 1300)
            return 6;
        if (w < 1600)
            return 7;
        return 8;
    }
    // The field of the header (tests type into it).
    function field(): Item {
        return header.input.field;
    }

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    SearchScreenState {
        id: st

        objectName: "searchState"
        embedded: page.embedded
        onFieldTextRequested: (text) => {
            header.input.setText(text);
        }
        onUnfocusRequested: {
            page.forceActiveFocus();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#0A0A0A"
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.75
        zones: ["bottomLeft", "topRight"]

        GridView {
            id: grid

            objectName: "searchGrid"
            anchors.fill: parent
            anchors.leftMargin: page.gridInset - 8
            anchors.rightMargin: page.gridInset - 8
            layoutDirection: Qt.RightToLeft
            boundsBehavior: Flickable.DragAndOvershootBounds
            cellWidth: page.cellWidth
            cellHeight: page.cellHeight
            cacheBuffer: 400
            model: st.results
            reuseItems: true
            // The header with the search field rides inside the grid: a current cell would take
            // the keyboard focus from the field as the first results come in, mid-word.
            currentIndex: -1
            keyNavigationEnabled: false

            onContentYChanged: {
                if (st.view === "results")
                    st.scrolled(grid.originY + grid.contentHeight + grid.bottomMargin - grid.height - grid.contentY);
            }

            // The grid builds no header or footer while it has no cells, so both ride on its
            // content item in the margins above and below the cells.
            topMargin: header.height
            bottomMargin: footer.height

            SearchPageHeader {
                id: header

                parent: grid.contentItem
                y: -header.height
                // A new state of the page (typing, clearing) starts at its top.
                onHeightChanged: grid.contentY = -header.height
                width: grid.width
                screenState: st
                screenWidth: page.width
                gridInset: page.gridInset
                desktop: page.desktop
                columns: page.columns
            }

            delegate: Item {
                id: cell

                required property int index
                required property string title
                required property string persianTitle
                required property string posterUrl

                width: page.cellWidth
                height: page.cellHeight

                SearchResultCard {
                    objectName: "searchResult" + cell.index
                    x: 8
                    y: 0
                    width: page.cellWidth - 16
                    height: page.cellHeight - 18
                    title: cell.title
                    persianTitle: cell.persianTitle
                    posterUrl: cell.posterUrl
                    onTapped: st.openResult(cell.index)
                }
            }

            Column {
                id: footer

                parent: grid.contentItem
                y: Math.ceil(grid.count / page.columns) * page.cellHeight
                width: grid.width

                Item {
                    width: parent.width
                    height: 50
                    visible: st.view === "results" && st.showLoadingRow

                    SkeletonInlineDots {
                        objectName: "searchLoadingRow"
                        anchors.centerIn: parent
                        dotSize: 10
                    }
                }
                Text {
                    objectName: "searchEndNote"
                    width: parent.width
                    height: 48
                    visible: st.view === "results" && st.showEndNote
                    text: "نتیجه دیگری یافت نشد"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: "#666666"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
                Item {
                    width: parent.width
                    height: 90
                }
            }
        }
    }

    FloatingAppBar {
        objectName: "searchAppBar"
        anchors.top: parent.top
        width: parent.width
        title: ""
        showBack: !page.embedded
        onBack: st.back()
    }

    SearchConfirmDialog {
        anchors.fill: parent
        screenState: st
    }
}
