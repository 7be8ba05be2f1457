pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// Everything of the search page above the result cells: room for the app bar, the field,
// the chips, and the body of the states that are not a grid (idle, loading, error, no result)
// or the results header.
Column {
    id: root

    required property SearchScreenState screenState
    property real screenWidth: 800
    property real gridInset: 20
    property bool desktop: true
    property int columns: 3
    readonly property alias input: box
    // The header spans the grid, which sits `gridInset - 8` in from the page's sides.
    readonly property real outer: root.gridInset - 8
    readonly property real padding: Kit.contentPadding(root.screenWidth)

    x: 0

    Item {
        width: root.width
        height: 85 + 18
    }
    SearchInputBox {
        id: box

        objectName: "search_input_box"
        x: -root.outer
        width: root.screenWidth
        sideInset: root.desktop ? root.padding + 80 : 28
        onEdited: (text) => root.screenState.runSearch(text)
        onSubmitted: root.screenState.commitRecent()
    }
    SearchTypeChips {
        objectName: "search_type_chips"
        x: -root.outer + root.gridInset
        width: root.screenWidth - 2 * root.gridInset
        visible: root.screenState.showChips
        selected: root.screenState.typeFilter
        onChosen: (filter) => root.screenState.typeFilter = filter
    }
    Item {
        width: root.width
        height: root.screenState.showChips ? 18 : 0
    }
    Item {
        width: root.width
        height: 22
    }

    SearchIdleView {
        objectName: "searchIdle"
        x: -root.outer
        width: root.screenWidth
        visible: root.screenState.view === "idle"
        screenState: root.screenState
        inset: root.padding
    }
    Item {
        objectName: "searchLoading"
        width: root.width
        height: 420
        visible: root.screenState.view === "loading"
        clip: true

        SkeletonMovieGrid {
            x: -root.outer
            width: root.screenWidth
            height: 420
            columns: root.columns
            tileCount: root.desktop ? 12 : 9
            aspect: 0.58
            columnSpacing: 16
            rowSpacing: 18
            insetLeft: root.gridInset
            insetRight: root.gridInset
        }
    }
    Item {
        objectName: "searchError"
        width: root.width
        height: 300
        visible: root.screenState.view === "error"

        Text {
            anchors.fill: parent
            anchors.margins: 20
            text: root.screenState.errorText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            color: "#8A8A8A"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
    }
    Item {
        objectName: "searchEmpty"
        width: root.width
        height: 400
        visible: root.screenState.view === "empty"

        Column {
            anchors.centerIn: parent
            spacing: 0

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 61461
                size: 64
                color: "#666666"
            }
            Item {
                width: 1
                height: 16
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "نتیجه‌ای یافت نشد"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 18
                font.weight: 700
            }
            Item {
                width: 1
                height: 8
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "کلمه دیگری را امتحان کنید"
                textFormat: Text.PlainText
                color: "#8A8A8A"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
        }
    }
    Item {
        objectName: "searchResultsHeader"
        width: root.width
        height: 18 + 26 + 14
        visible: root.screenState.view === "results"

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 14
            y: 18
            layoutDirection: Qt.RightToLeft
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "نتایج جستجو"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 18
                font.weight: 700
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: countText.implicitWidth + 14
                height: 20
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.1)

                Text {
                    id: countText

                    objectName: "searchResultCount"
                    anchors.centerIn: parent
                    text: Kit.faDigits(String(root.screenState.results.count))
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 11
                    font.weight: 700
                }
            }
        }
    }
}
