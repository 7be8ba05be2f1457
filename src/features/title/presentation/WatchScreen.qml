pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The watch page (route "/watch"): a series' seasons and episodes with the season download,
// or a single title's card with watch and download. Behaviour lives in WatchScreenState.
Item {
    id: page

    property var movie
    readonly property alias watchState: state
    property LinkPickerSheet linkPicker: null
    property SeasonDownloadSheet seasonSheet: null

    objectName: "watchScreen"
    Component.onDestruction: state.closed()

    function openPicker(settings) {
        if (page.linkPicker)
            return;
        page.linkPicker = pickerComponent.createObject(page, settings);
        page.linkPicker.openSheet(null);
    }

    WatchScreenState {
        id: state

        movie: page.movie
        context: page
        onLinkPickerRequested: settings => page.openPicker(settings)
        onSeasonSheetRequested: {
            if (page.seasonSheet)
                return;
            page.seasonSheet = seasonComponent.createObject(page, {"watchState": state});
            page.seasonSheet.openSheet(null);
        }
    }
    Component {
        id: pickerComponent

        LinkPickerSheet {
            id: sheet

            onClosed: {
                page.linkPicker = null;
                sheet.destroy();
            }
        }
    }
    Component {
        id: seasonComponent

        SeasonDownloadSheet {
            id: sheet

            onClosed: {
                page.seasonSheet = null;
                sheet.destroy();
            }
        }
    }

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Rectangle {
            anchors.fill: parent
            color: "#0A0A0A"
        }
        AmbientDecor {
            anchors.fill: parent
        }

        // Loading placeholder (a series with nothing cached).
        SkeletonBase {
            visible: state.isSeries && state.loading
            x: 18
            y: 80
            width: parent.width - 36
            height: parent.height - 80

            Column {
                width: parent.width
                spacing: 12

                SkeletonBox {
                    width: parent.width
                    height: 100
                    radius: 22
                }
                SkeletonBox {
                    width: parent.width
                    height: 44
                    radius: 14
                }
                Repeater {
                    model: 4

                    SkeletonBox {
                        width: parent.width
                        height: 80
                        radius: 16
                    }
                }
            }
        }
        Column {
            objectName: "watchError"
            visible: state.isSeries && !state.loading && state.error.length > 0
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            spacing: 12

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 0xE495
                size: 48
                color: "#666666"
            }
            Text {
                width: parent.width
                text: state.error
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13)
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: retryLabel.implicitWidth + 36
                height: 40

                VioletBox {
                    anchors.fill: parent
                    radius: 14
                }
                Text {
                    id: retryLabel

                    anchors.centerIn: parent
                    text: "تلاش مجدد"
                    color: "black"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(13)
                    font.weight: Font.Bold
                }
                TapHandler {
                    onTapped: state.retry()
                }
            }
        }
        Text {
            objectName: "watchNoSeasons"
            visible: state.isSeries && !state.loading && state.error.length === 0 && state.seasonLabels.length === 0
            anchors.centerIn: parent
            text: "قسمتی برای این سریال یافت نشد"
            color: "#666666"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(14)
        }

        Flickable {
            id: scroller

            objectName: "watchScroll"
            visible: !state.isSeries || (!state.loading && state.error.length === 0 && state.seasonLabels.length > 0)
            anchors.fill: parent
            contentWidth: width
            contentHeight: content.implicitHeight + 80 + 40
            boundsBehavior: Flickable.DragOverBounds

            Column {
                id: content

                y: 80
                width: scroller.width
                spacing: 14

                WatchHeroCard {
                    x: 18
                    width: parent.width - 36
                    watchState: state
                }

                // A single title: watch, download and the description.
                Row {
                    visible: !state.isSeries
                    x: 18
                    width: parent.width - 36
                    layoutDirection: Qt.RightToLeft
                    spacing: 10

                    MetallicButton {
                        objectName: "watchOnline"
                        width: (parent.width - 10) / 2
                        height: 48
                        label: "تماشای آنلاین"
                        glyph: 0xEE6A
                        primary: true
                        onTapped: state.openTitle(false)
                    }
                    MetallicButton {
                        objectName: "watchDownload"
                        width: (parent.width - 10) / 2
                        height: 48
                        label: "دانلود"
                        glyph: 0xE67E
                        primary: false
                        onTapped: state.openTitle(true)
                    }
                }
                Text {
                    visible: !state.isSeries
                    x: 18
                    width: parent.width - 36
                    text: "توضیحات"
                    horizontalAlignment: Text.AlignRight
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(16)
                    font.weight: Font.Bold
                    font.letterSpacing: -0.2
                }
                Text {
                    objectName: "watchDescription"
                    visible: !state.isSeries
                    x: 18
                    width: parent.width - 36
                    text: state.description
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.Wrap
                    lineHeight: 1.8
                    color: "#B0B0B0"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(15.5)
                }

                // A series: seasons, the season download, the episodes.
                Column {
                    visible: state.isSeries
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 36, 1080)
                    spacing: 12

                    PremiumSegmented {
                        objectName: "seasonSelector"
                        width: parent.width
                        height: 38
                        options: state.seasonLabels
                        selectedIndex: state.selectedSeason
                        onIndexTapped: index => state.selectSeason(index)
                    }
                    Item {
                        objectName: "seasonDownloadAll"
                        width: parent.width
                        height: 48

                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: "#141414"
                            border.width: 0.5
                            border.color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.35)
                        }
                        Row {
                            anchors.centerIn: parent
                            layoutDirection: Qt.RightToLeft
                            spacing: 8

                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: 0xE67E
                                size: 16
                                color: "#C4B0FD"
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: state.downloadingAll ? "در حال آماده‌سازی..."
                                                           : "دانلود کل فصل " + Kit.faDigits(state.seasonNumberText)
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pointSize: Kit.pt(13)
                                font.weight: Font.Bold
                            }
                        }
                        TapHandler {
                            enabled: !state.downloadingAll
                            onTapped: state.downloadSeason()
                        }
                    }
                    Text {
                        visible: state.episodes.count === 0
                        width: parent.width
                        text: "قسمتی در این فصل موجود نیست"
                        horizontalAlignment: Text.AlignHCenter
                        color: "#666666"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(13)
                    }
                }
                Column {
                    visible: state.isSeries
                    width: parent.width

                    Repeater {
                        model: state.episodes

                        // Inside the card `state` is the card's own state name: the page's
                        // state object is reached through the page.
                        WatchEpisodeCard {
                            objectName: "episodeCard_" + index
                            width: parent.width
                            imageUrl: page.watchState.episodeImage
                            fallbackUrl: page.watchState.episodeFallback
                            count: page.watchState.episodes.count
                            onWatch: page.watchState.openEpisode(index, false)
                            onDownload: page.watchState.openEpisode(index, true)
                        }
                    }
                }
            }
        }

        FloatingAppBar {
            objectName: "watchAppBar"
            anchors.top: parent.top
            width: parent.width
            title: state.isSeries ? "قسمت‌ها" : "تماشای آنلاین"
            forcedOpacity: 0
            fixedCenter: true
            onBack: state.back()
        }
    }
}
