pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// "/saved-reels": the reels the user saved, five to a row, each cell its cover (else the first
// frame of its video, else a dark box with a play icon) with its views; a tap opens the
// full-screen viewer at that reel. Behaviour lives in SavedReelsScreenState.
Item {
    id: page

    objectName: "savedReelsScreen"

    readonly property alias screenState: st
    readonly property real sideMargin: 14
    readonly property real gap: 4

    SavedReelsScreenState {
        id: st

        objectName: "savedReelsState"
    }

    Rectangle {
        anchors.fill: parent
        color: "#0A0A0A"
    }

    AmbientPage {
        anchors.fill: parent

        SkeletonMovieGrid {
            objectName: "savedReelsSkeleton"
            anchors.fill: parent
            visible: st.viewMode === "loading"
            columns: 5
            tileCount: 15
            aspect: 0.5625
            columnSpacing: page.gap
            rowSpacing: page.gap
            insetLeft: page.sideMargin
            insetRight: page.sideMargin
            insetTop: 80
        }

        Column {
            objectName: "savedReelsError"
            anchors.centerIn: parent
            visible: st.viewMode === "error"
            spacing: 14

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 58517
                size: 40
                color: Theme.textMuted
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, page.width - 64)
                text: st.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textSecondary
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            MetallicButton {
                objectName: "savedReelsRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                label: "تلاش مجدد"
                width: 160
                height: 44
                onTapped: st.reload()
            }
        }

        Column {
            objectName: "savedReelsEmpty"
            anchors.centerIn: parent
            visible: st.viewMode === "empty"
            spacing: 10

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 0xE239
                size: 56
                color: Theme.textMuted
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "ریلز ذخیره‌شده‌ای ندارید"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "ریلزهایی که ذخیره کنید اینجا نمایش داده می‌شه"
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }
        }

        GridView {
            id: grid

            objectName: "savedReelsGrid"
            anchors.fill: parent
            anchors.leftMargin: page.sideMargin
            anchors.rightMargin: page.sideMargin
            visible: st.viewMode === "grid"
            model: st.cells
            cellWidth: grid.width / 5
            cellHeight: (grid.width / 5 - page.gap) / 0.5625 + page.gap
            topMargin: 120
            bottomMargin: 100
            boundsBehavior: Flickable.DragAndOvershootBounds

            // The count line above the first row, scrolling with the grid.
            Text {
                objectName: "savedReelsCount"
                x: grid.width - width - 2
                y: -grid.contentY - 36
                text: st.countText
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.bold: true
            }

            delegate: Item {
                id: cell

                required property int index
                required property string coverUrl
                required property string videoUrl
                required property string viewsText

                width: grid.cellWidth
                height: grid.cellHeight

                SavedReelCell {
                    objectName: "savedReelCell" + cell.index
                    width: grid.cellWidth - page.gap
                    height: grid.cellHeight - page.gap
                    coverUrl: cell.coverUrl
                    videoUrl: cell.videoUrl
                    viewsText: cell.viewsText
                    onTapped: st.openReel(cell.index)
                }
            }
        }
    }

    FloatingAppBar {
        objectName: "savedReelsAppBar"
        anchors.top: parent.top
        width: parent.width
        title: "ریلزهای ذخیره‌شده"
        onBack: st.back()
    }
}
