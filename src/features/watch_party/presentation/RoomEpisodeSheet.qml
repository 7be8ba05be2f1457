pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The episode sheet of the create-room screen: the seasons of a series as chips (two or more)
// and the selected season's episodes. A tap hands the episode to the opener, which closes the
// sheet. Behaviour lives in RoomEpisodeSheetState.
PremiumSheet {
    id: root

    // id, title, poster, isSeries
    property var title: ({})
    readonly property alias sheetState: sheetState

    signal episodeChosen(var episode)

    objectName: "episodeSheet"

    RoomEpisodeSheetState {
        id: sheetState

        movieId: root.title.id || 0
    }

    Column {
        width: parent.width
        spacing: 14

        RoomSheetHeader {
            width: parent.width
            poster: root.title.poster || ""
            title: root.title.title || ""
            chips: [{text: "سریال", accent: true}]
            onCloseTapped: root.close()
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: "قسمت مورد نظر را انتخاب کنید"
            textFormat: Text.PlainText
            color: "#A0A0A8"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: sheetState.loading
            running: sheetState.loading
        }
        Text {
            objectName: "episodeError"
            width: parent.width
            visible: !sheetState.loading && sheetState.error !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: sheetState.error
            textFormat: Text.PlainText
            color: "#F87171"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
        Text {
            objectName: "episodeEmpty"
            width: parent.width
            visible: !sheetState.loading && sheetState.error === "" && (!sheetState.hasSeasons || sheetState.episodes.count === 0)
            horizontalAlignment: Text.AlignHCenter
            text: sheetState.hasSeasons ? "قسمتی در این فصل موجود نیست" : "قسمتی برای این سریال یافت نشد"
            textFormat: Text.PlainText
            color: "#8A8A92"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
        RoomChipRow {
            objectName: "seasonChips"
            width: parent.width
            height: 38
            visible: !sheetState.loading && sheetState.error === "" && sheetState.seasonLabels.length >= 2
            labels: sheetState.seasonLabels
            selected: sheetState.selectedSeason
            namePrefix: "seasonChip"
            onChosen: index => sheetState.selectedSeason = index
        }
        ListView {
            id: list

            objectName: "episodeList"
            width: parent.width
            height: Math.min(contentHeight, Math.max(160, (root.parent ? root.parent.height * 0.8 : 600) - 220))
            visible: !sheetState.loading && sheetState.error === "" && sheetState.episodes.count > 0
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: sheetState.episodes

            delegate: Rectangle {
                id: row

                required property int index
                required property string number
                required property string title
                required property string duration

                objectName: "episodeRow" + row.index
                width: list.width
                height: 60
                radius: 14
                color: rowHover.hovered ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(1, 1, 1, 0.04)
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true

                Rectangle {
                    id: numberBadge

                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    radius: 18
                    color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.16)

                    Text {
                        objectName: "episodeNumber"
                        anchors.centerIn: parent
                        text: row.number
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                }
                Column {
                    anchors.right: numberBadge.left
                    anchors.rightMargin: 12
                    anchors.left: arrow.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3

                    Text {
                        objectName: "episodeTitle"
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideLeft
                        maximumLineCount: 1
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "episodeDuration"
                        width: parent.width
                        visible: row.duration !== ""
                        text: row.duration
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        color: "#8A8A92"
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                    }
                }
                KitIcon {
                    id: arrow

                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    glyphName: "angle-small-right"
                    size: 16
                    color: "#8A8A92"
                }
                HoverHandler {
                    id: rowHover

                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: root.episodeChosen(sheetState.pick(row.index))
                }
            }
        }
    }
}
