pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The quality sheet of the create-room screen: the versions of a movie or an episode grouped
// by category (chips from two categories on), one selectable row per link, and "ساخت روم",
// which hands the choice to the opener. Behaviour lives in RoomQualitySheetState.
PremiumSheet {
    id: root

    // id, title, poster, isSeries, episodeId, episodeTitle
    property var title: ({})
    readonly property alias sheetState: sheetState

    signal confirmed(string quality, string url)

    objectName: "qualitySheet"

    RoomQualitySheetState {
        id: sheetState

        movieId: root.title.id || 0
        episodeId: root.title.episodeId || 0
        onConfirmed: (quality, url) => root.confirmed(quality, url)
    }

    Column {
        width: parent.width
        spacing: 14

        RoomSheetHeader {
            width: parent.width
            poster: root.title.poster || ""
            title: root.title.title || ""
            chips: {
                const list = [root.title.isSeries ? {text: "سریال", accent: true} : {text: "فیلم سینمایی", accent: false}];
                if ((root.title.episodeTitle || "") !== "")
                    list.push({text: root.title.episodeTitle, accent: false});
                return list;
            }
            onCloseTapped: root.close()
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: "کیفیت مورد نظر را انتخاب کنید"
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
            objectName: "qualityError"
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
            objectName: "qualityEmpty"
            width: parent.width
            visible: !sheetState.loading && sheetState.error === "" && !sheetState.hasLinks
            horizontalAlignment: Text.AlignHCenter
            text: "لینکی برای این عنوان موجود نیست"
            textFormat: Text.PlainText
            color: "#8A8A92"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
        Column {
            width: parent.width
            spacing: 12
            visible: !sheetState.loading && sheetState.error === "" && sheetState.hasLinks

            RoomChipRow {
                objectName: "categoryChips"
                width: parent.width
                height: 38
                visible: sheetState.categories.length >= 2
                labels: sheetState.categories
                selected: sheetState.selectedCategory
                namePrefix: "categoryChip"
                onChosen: index => sheetState.selectedCategory = index
            }
            ListView {
                id: list

                objectName: "linkList"
                width: parent.width
                height: Math.min(contentHeight, Math.max(120, (root.parent ? root.parent.height * 0.8 : 600) - 300))
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: sheetState.links

                delegate: Rectangle {
                    id: row

                    required property int index
                    required property string label
                    required property string size
                    readonly property bool chosen: row.index === sheetState.selectedLink

                    objectName: "linkRow" + row.index
                    width: list.width
                    height: 52
                    radius: 14
                    color: row.chosen ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.12) : Qt.rgba(1, 1, 1, 0.04)
                    border.width: row.chosen ? 1 : 0
                    border.color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.5)
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true

                    Rectangle {
                        id: mark

                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 11
                        color: row.chosen ? Theme.accent : "transparent"
                        border.width: row.chosen ? 0 : 1.5
                        border.color: "#66666E"

                        KitIcon {
                            anchors.centerIn: parent
                            visible: row.chosen
                            glyphName: "check"
                            size: 11
                            color: "black"
                        }
                    }
                    Text {
                        objectName: "linkLabel"
                        anchors.right: mark.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.label
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.latinFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.size !== ""
                        text: row.size
                        textFormat: Text.PlainText
                        color: "#8A8A92"
                        font.family: Theme.latinFamily
                        font.pixelSize: 12
                    }
                    TapHandler {
                        cursorShape: Qt.PointingHandCursor
                        onTapped: sheetState.selectedLink = row.index
                    }
                }
            }
            Row {
                anchors.right: parent.right
                visible: sheetState.hasSubtitle
                layoutDirection: Qt.RightToLeft
                spacing: 6

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyphName: "subtitles"
                    size: 14
                    color: "#22C55E"
                }
                Text {
                    text: "زیرنویس موجود است"
                    textFormat: Text.PlainText
                    color: "#22C55E"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
            }
            MetallicButton {
                objectName: "qualityConfirm"
                width: parent.width
                height: 52
                label: sheetState.confirming ? "" : "ساخت روم"
                onTapped: sheetState.confirm()

                BusyIndicator {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    visible: sheetState.confirming
                    running: sheetState.confirming
                }
            }
        }
    }

    KitSnackBar {
        objectName: "qualitySnackBar"
        text: sheetState.snack.text
        shown: sheetState.snack.shown
        danger: sheetState.snack.danger
        onClosed: sheetState.snack.hide()
    }
}
