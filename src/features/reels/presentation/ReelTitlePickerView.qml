pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The title choice of the reel screens over a ReelTitlePicker: the films/series tabs, the search
// field, the chosen title's chip and the cards. `browse`: the wizard's catalogue with paging and
// skeletons; otherwise the edit screen's search-only list with its hints.
Column {
    id: root

    property ReelTitlePicker picker: null
    property bool browse: true
    readonly property alias searchField: search

    function dropSearchFocus() {
        search.dropFocus();
    }

    spacing: 14

    PremiumSegmented {
        objectName: "reelTitleTabs"
        width: parent.width
        height: 42
        options: ["فیلم", "سریال"]
        selectedIndex: root.picker ? root.picker.tab : 0
        onIndexTapped: index => root.picker.setTab(index)
    }
    ReelTitleSearchField {
        id: search

        width: parent.width
        text: root.picker ? root.picker.query : ""
        onEdited: text => root.picker.setQueryText(text)
    }
    ReelTitleChip {
        objectName: "reelTitleChosenChip"
        anchors.right: parent.right
        visible: root.picker !== null && root.picker.hasSelection
        title: root.picker ? root.picker.selectedTitle : ""
        onActionTapped: root.picker.clearSelection()
    }

    // The wizard: skeleton while loading or searching, else the cards, else the empty state.
    SkeletonMovieGrid {
        width: parent.width
        height: 200
        visible: root.browse && root.picker !== null && (root.picker.loadingCatalogue || root.picker.searching)
        columns: 3
        tileCount: 6
    }
    // The edit screen: a spinner while searching, a hint before any search.
    Item {
        width: parent.width
        height: 200
        visible: !root.browse && root.picker !== null && root.picker.searching

        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }
    Item {
        objectName: "reelTitleHint"
        width: parent.width
        height: 140
        visible: !root.browse && root.picker !== null && !root.picker.searching && !root.picker.hasQuery

        Text {
            anchors.centerIn: parent
            text: "برای انتخاب فیلم/سریال، جستجو کنید"
            textFormat: Text.PlainText
            color: "#8A8A8A"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
    }
    Column {
        objectName: "reelTitleList"
        width: parent.width
        spacing: 10
        visible: root.picker !== null && !root.picker.searching && !(root.browse && root.picker.loadingCatalogue)
                 && root.picker.count > 0

        Repeater {
            model: root.picker ? root.picker.titles : null

            delegate: Item {
                id: cell

                required property int index
                required property string title
                required property string posterUrl
                required property string yearText
                required property bool chosen

                width: root.width
                height: card.height

                ReelTitleCard {
                    id: card

                    objectName: "reelTitleCard" + cell.index
                    width: parent.width
                    title: cell.title
                    posterUrl: cell.posterUrl
                    yearText: cell.yearText
                    chosen: cell.chosen
                    onTapped: root.picker.tapTitle(cell.index)
                }
            }
        }
        MetallicButton {
            objectName: "reelTitleMore"
            width: parent.width
            height: 48
            visible: root.browse && root.picker !== null && root.picker.canLoadMore
            primary: false
            label: "نمایش بیشتر"
            onTapped: root.picker.loadMore()
        }
    }
    Item {
        objectName: "reelTitleEmpty"
        width: parent.width
        height: root.browse ? 200 : 100
        visible: root.picker !== null && !root.picker.searching && !(root.browse && root.picker.loadingCatalogue)
                 && root.picker.count === 0 && (root.browse || root.picker.searched)

        Column {
            anchors.centerIn: parent
            spacing: 10

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.browse
                glyphName: "film"
                size: 36
                color: "#555555"
            }
            Text {
                objectName: "reelTitleEmptyText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.picker ? root.picker.emptyText : ""
                textFormat: Text.PlainText
                color: "#8A8A8A"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
        }
    }
}
