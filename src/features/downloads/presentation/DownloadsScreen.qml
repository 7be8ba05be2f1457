pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The downloads screen: tab bar with the widening search, the toolbar, and the cards in two
// columns, over the ambient page background, under the floating app bar. Behaviour lives in
// DownloadsScreenState.
Item {
    id: page

    objectName: "downloadsScreen"

    // The route's argument (0, 1 or 2), or undefined.
    property var initialTab: undefined
    // The sign-in gate shows the screen with its own back action: back then leaves through
    // `back()` instead of popping a route.
    property bool ownBack: false
    readonly property alias downloadsState: dl
    readonly property real padding: Kit.contentPadding(page.width)
    readonly property real contentWidth: Math.max(0, page.width - 2 * page.padding)
    readonly property real columnWidth: Math.max(0, (page.contentWidth - 14) / 2)

    signal back()

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    DownloadsScreenState {
        id: dl

        objectName: "downloadsState"
        initialTab: page.initialTab
        viewItem: page
    }

    Rectangle {
        anchors.fill: parent
        color: "#0A0A0A"
    }

    AmbientPage {
        anchors.fill: parent
        isStatic: dl.covered

        Flickable {
            id: scroller

            objectName: "downloadsList"
            anchors.fill: parent
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.DragAndOvershootBounds
            flickableDirection: Flickable.VerticalFlick

            // A tap that no control takes closes the search.
            MouseArea {
                objectName: "downloadsBackgroundTap"
                width: scroller.width
                height: Math.max(scroller.height, content.height)
                onClicked: dl.closeSearch()
            }

            Column {
                id: content

                x: page.padding
                width: page.contentWidth

                Item {
                    width: 1
                    height: 80
                }

                // Tabs and search.
                Item {
                    width: content.width
                    height: 42

                    Rectangle {
                        id: track

                        anchors.right: parent.right
                        width: Math.max(0, parent.width - search.width - 10)
                        height: 42
                        radius: 14
                        color: "#161616"
                        border.color: Qt.rgba(1, 1, 1, 0.06)
                        border.width: 1

                        Row {
                            x: 4
                            y: 4
                            layoutDirection: Qt.RightToLeft
                            width: track.width - 8

                            Repeater {
                                model: ["در حال دانلود", "دانلود شده", "همه"]

                                delegate: Rectangle {
                                    id: tabButton

                                    required property string modelData
                                    required property int index
                                    readonly property bool selected: dl.tab === tabButton.index

                                    objectName: "downloadsTab" + tabButton.index
                                    width: (track.width - 8) / 3
                                    height: 34
                                    radius: 11
                                    color: tabButton.selected ? "#A78BFA" : "transparent"

                                    Behavior on color { ColorAnimation { duration: 220 } }

                                    Text {
                                        anchors.fill: parent
                                        anchors.margins: 4
                                        text: tabButton.modelData
                                        textFormat: Text.PlainText
                                        horizontalAlignment: Text.AlignHCenter
                                        verticalAlignment: Text.AlignVCenter
                                        elide: Text.ElideRight
                                        color: tabButton.selected ? "black" : "#B0B0B0"
                                        font.family: Theme.persianFamily
                                        font.pixelSize: 13
                                        font.bold: tabButton.selected

                                        Behavior on color { ColorAnimation { duration: 220 } }
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: dl.selectTab(tabButton.index)
                                    }
                                }
                            }
                        }
                    }

                    DownloadSearchField {
                        id: search

                        objectName: "downloadsSearch"
                        anchors.left: parent.left
                        open: dl.searchOpen
                        query: dl.query
                        onToggled: dl.toggleSearch()
                        onEdited: text => dl.setQuery(text)
                    }
                }

                // Toolbar.
                Item {
                    objectName: "downloadsToolbar"
                    width: content.width
                    height: 54

                    Rectangle {
                        objectName: "downloadsSummary"
                        anchors.centerIn: parent
                        visible: dl.showSummary
                        width: summaryRow.width + 28
                        height: 36
                        radius: 18
                        color: Qt.rgba(0.176, 0.831, 0.749, 0.12)

                        Row {
                            id: summaryRow

                            anchors.centerIn: parent
                            layoutDirection: Qt.RightToLeft
                            spacing: 8

                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: 0xE3D8
                                size: 15
                                color: "#2DD4BF"
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: dl.summaryText
                                textFormat: Text.PlainText
                                color: "#2DD4BF"
                                font.family: Theme.persianFamily
                                font.pixelSize: 13
                                font.bold: true
                            }
                        }
                    }

                    Row {
                        anchors.centerIn: parent
                        layoutDirection: Qt.RightToLeft
                        spacing: 10
                        visible: dl.showStartAll || dl.showStopAll

                        DownloadBulkButton {
                            objectName: "downloadsStartAll"
                            visible: dl.showStartAll
                            width: Math.min(250, (Math.min(900, content.width) - 10) / 2)
                            glyph: 0xEE6A
                            label: "شروع همه"
                            tint: "#2DD4BF"
                            onTapped: dl.startAll()
                        }
                        DownloadBulkButton {
                            objectName: "downloadsStopAll"
                            visible: dl.showStopAll
                            width: Math.min(250, (Math.min(900, content.width) - 10) / 2)
                            glyph: 0xED86
                            label: "توقف همه"
                            tint: "#A78BFA"
                            onTapped: dl.stopAll()
                        }
                    }
                }

                // Tab content: loading, the cards, no result, or the tab's empty view.
                Item {
                    id: tabContent

                    objectName: "downloadsContent"
                    width: content.width
                    height: dl.view === "loading" ? 200
                          : dl.view === "list" ? columns.height + 100
                          : dl.view === "nosearch" ? 300 : 360

                    Behavior on height { NumberAnimation { duration: 220 } }

                    Connections {
                        target: dl

                        function onViewKeyChanged() {
                            fadeIn.restart();
                        }
                    }
                    NumberAnimation {
                        id: fadeIn

                        target: tabContent
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: 220
                    }

                    SkeletonPlaylistRows {
                        objectName: "downloadsSkeleton"
                        visible: dl.view === "loading"
                        width: tabContent.width
                        count: 3
                    }

                    Row {
                        id: columns

                        objectName: "downloadsColumns"
                        visible: dl.view === "list"
                        layoutDirection: Qt.RightToLeft
                        spacing: 14

                        Column {
                            width: page.columnWidth

                            Repeater {
                                model: dl.firstColumn

                                delegate: DownloadCard {
                                    width: page.columnWidth
                                    screenState: dl
                                }
                            }
                        }
                        Column {
                            width: page.columnWidth

                            Repeater {
                                model: dl.secondColumn

                                delegate: DownloadCard {
                                    width: page.columnWidth
                                    screenState: dl
                                }
                            }
                        }
                    }

                    Column {
                        objectName: "downloadsNoResult"
                        anchors.centerIn: parent
                        visible: dl.view === "nosearch"
                        spacing: 12

                        KitIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            glyph: 0xF015
                            size: 40
                            color: "#444444"
                        }
                        Text {
                            objectName: "downloadsNoResultText"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: dl.noResultText
                            textFormat: Text.PlainText
                            color: "#B0B0B0"
                            font.family: Theme.persianFamily
                            font.pixelSize: 14
                        }
                    }

                    Column {
                        objectName: "downloadsEmpty"
                        anchors.centerIn: parent
                        visible: dl.view === "empty"
                        spacing: 10

                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 84
                            height: 84
                            radius: 42
                            color: Qt.rgba(0.655, 0.545, 0.980, 0.10)

                            KitIcon {
                                anchors.centerIn: parent
                                glyph: 0xE67E
                                solid: dl.tab === 0
                                size: 36
                                color: "#A78BFA"
                            }
                        }
                        Text {
                            objectName: "downloadsEmptyTitle"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: dl.emptyTitle
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pixelSize: 17
                            font.bold: true
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: dl.emptyLine
                            textFormat: Text.PlainText
                            color: "#8A8A8A"
                            font.family: Theme.persianFamily
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
    }

    // The shade under the app bar.
    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 120
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.88) }
            GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.55) }
            GradientStop { position: 0.82; color: Qt.rgba(0, 0, 0, 0.18) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    FloatingAppBar {
        objectName: "downloadsAppBar"
        anchors.top: parent.top
        width: parent.width
        title: "دانلودهای من"
        forcedOpacity: 0
        fixedCenter: true
        onBack: {
            if (page.ownBack)
                page.back();
            else
                dl.back();
        }
    }

    // The app bar's text actions, over its end (left) side.
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: 10
        spacing: 8

        DownloadTextPill {
            objectName: "downloadsClearAll"
            visible: dl.hasDownloads
            glyph: 0xF31C
            label: "پاکسازی همه"
            tint: "#FF453A"
            onTapped: dl.clearAll()
        }
        DownloadTextPill {
            objectName: "downloadsChangeFolder"
            glyph: 0xE837
            label: "تغییر محل دانلود"
            tint: "#A78BFA"
            onTapped: dl.changeDownloadLocation()
        }
    }

    DownloadConfirmDialog {
        anchors.fill: parent
        z: 50
        dialog: dl.dialog
        onAnswered: confirmed => dl.answerDialog(confirmed)
    }
}
