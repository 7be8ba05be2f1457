import QtQuick
import Nivra

// The action card under the header: watch and download (a movie) or the episode list (a
// series), the airing countdown of a series on air, then the information, cast and comments
// sections side by side from 900 px, stacked below.
Item {
    id: root

    property TitlePageState pageState
    property bool wide: true

    implicitHeight: column.implicitHeight + 24
    height: implicitHeight

    Column {
        id: column

        x: 18
        y: 24
        width: root.width - 36
        spacing: 0

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 460)
            height: 48

            MetallicButton {
                objectName: "episodesButton"
                visible: root.pageState && root.pageState.isSeries
                anchors.fill: parent
                label: "لیست قسمت‌ها"
                glyph: 0xEB5C
                onTapped: root.pageState.openEpisodes()
            }
            Row {
                visible: root.pageState && !root.pageState.isSeries
                anchors.fill: parent
                layoutDirection: Qt.RightToLeft
                spacing: 10

                MetallicButton {
                    objectName: "watchButton"
                    width: (parent.width - 10) / 2
                    height: 48
                    label: "تماشای آنلاین"
                    glyph: 0xEE6A
                    onTapped: root.pageState.openWatch()
                }
                MetallicButton {
                    objectName: "downloadButton"
                    width: (parent.width - 10) / 2
                    height: 48
                    primary: false
                    label: "دانلود"
                    glyph: 0xE67E
                    onTapped: root.pageState.openDownload()
                }
            }
        }
        Item {
            width: 1
            height: countdown.visible ? 8 : 0
        }
        AiringCountdownCard {
            id: countdown

            objectName: "airingCountdown"
            width: parent.width
            height: visible ? implicitHeight : 0
            visible: root.pageState && root.pageState.countdownVisible
            pageState: root.pageState
        }
        Item { width: 1; height: 24 }

        Flow {
            id: sections

            readonly property real sectionWidth: root.wide ? (width - 28) / 3 : width

            width: parent.width
            layoutDirection: Qt.RightToLeft
            spacing: 14

            TitleSection {
                id: infoSection

                objectName: "infoSection"
                width: sections.sectionWidth
                title: "اطلاعات"

                TitleInfoTab {
                    id: infoTab

                    width: parent.width
                    pageState: root.pageState
                }
            }
            TitleSection {
                objectName: "castSection"
                width: sections.sectionWidth
                title: "بازیگران"
                contentHeight: root.wide ? infoTab.implicitHeight : -1

                TitleCastTab {
                    width: parent.width
                    height: root.wide ? parent.height : implicitHeight
                    pageState: root.pageState
                    fill: root.wide
                }
            }
            TitleSection {
                objectName: "commentsSection"
                width: sections.sectionWidth
                title: "نظرات"
                contentHeight: root.wide ? infoTab.implicitHeight : -1

                Item {
                    objectName: "commentsTabHost"
                    width: parent.width
                    height: root.wide ? parent.height : commentsTab.implicitHeight + 24

                    CommentsTab {
                        id: commentsTab

                        x: 12
                        y: 12
                        width: parent.width - 24
                        height: parent.height - 24
                        pageState: root.pageState
                        fill: root.wide
                    }
                }
            }
        }
    }
}
