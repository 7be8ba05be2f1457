pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// "/archive": the titles in progress as a grid under a storage card whose texts never change.
// Behaviour lives in ArchiveState.
Item {
    id: page

    objectName: "archiveScreen"

    readonly property alias screenState: st
    readonly property bool desktop: BrowseLayout.desktop(page.width)
    readonly property real padding: BrowseLayout.contentPadding(page.width)
    readonly property int columns: page.desktop ? BrowseLayout.gridColumns(page.width) : 2

    ArchiveState {
        id: st

        objectName: "archiveState"
    }

    Rectangle {
        anchors.fill: parent
        color: "#0A0A0A"
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8

        BrowseGrid {
            id: grid

            objectName: "archiveGrid"
            anchors.fill: parent
            model: st.viewMode === "grid" ? st.titles : null
            columns: page.columns
            aspect: 0.55
            sidePadding: page.padding
            countText: ""
            headerExtra: head
            footerExtra: stateBlock

            delegate: Item {
                id: cell

                required property int index
                required property var movie
                required property string yearGenre

                width: grid.cellWidth
                height: grid.cellHeight

                BrowseTitleCard {
                    width: grid.tileWidth
                    height: grid.tileHeight
                    cornerRadius: 20
                    movie: cell.movie
                    yearGenre: cell.yearGenre
                    badgeText: "در حال تماشا"
                    badgeGlyph: 61034
                    onOpened: st.openTitle(cell.index)
                }
            }
        }

        Column {
            id: head

            spacing: 12

            Item {
                width: parent.width
                height: 44

                Text {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "دانلودها"
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 26
                    font.bold: true
                }
                AppBarIconButton {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 61461
                }
            }
            Text {
                objectName: "archiveCount"
                width: parent.width
                visible: st.showCount
                text: st.countText
                color: "#8E8E93"
                font.family: Theme.persianFamily
                font.pixelSize: 13
                horizontalAlignment: Text.AlignRight
            }
            PremiumCard {
                width: parent.width
                height: 86
                padding: 18

                Column {
                    anchors.fill: parent
                    anchors.margins: 18
                    spacing: 12

                    Item {
                        width: parent.width
                        height: 20

                        Row {
                            anchors.right: parent.right
                            spacing: 8
                            layoutDirection: Qt.RightToLeft

                            KitIcon {
                                glyph: 58823
                                size: 16
                                color: "#A78BFA"
                            }
                            Text {
                                text: "فضای ذخیره‌سازی"
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pixelSize: 14
                            }
                        }
                        Text {
                            anchors.left: parent.left
                            text: "۰ از ۱۶ گیگ"
                            color: "#8E8E93"
                            font.family: Theme.persianFamily
                            font.pixelSize: 13
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 4
                        radius: 2
                        color: "#2C2C2E"
                    }
                }
            }
            Item {
                width: 1
                height: 4
            }
        }

        Item {
            id: stateBlock

            visible: st.viewMode !== "grid"

            height: st.viewMode === "loading" ? 420 : (st.viewMode === "error" ? 300 : 400)

            SkeletonMovieGrid {
                anchors.fill: parent
                visible: st.viewMode === "loading"
                columns: page.columns
                tileCount: page.desktop ? 12 : 6
                aspect: 0.55
            }
            Text {
                anchors.centerIn: parent
                width: parent.width
                visible: st.viewMode === "error"
                text: st.error
                color: "#8E8E93"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }
            BrowseStateView {
                objectName: "archiveEmpty"
                anchors.fill: parent
                visible: st.viewMode === "empty"
                glyph: 59006
                solidGlyph: true
                text: "هنوز فیلمی دانلود نشده"
                subText: "فیلم‌های در حال تماشا اینجا نمایش داده می‌شوند"
            }
        }
    }

    FloatingAppBar {
        objectName: "archiveAppBar"
        anchors.top: parent.top
        width: parent.width
        title: "دانلودها"
        onBack: st.back()
    }

    // The bar's trailing button, which does nothing.
    AppBarIconButton {
        x: 16
        y: 8
        glyph: 60426
    }
}
