pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The season download-all sheet: the version, then its qualities with how many episodes have
// each, and the start button. The work is WatchScreenState's.
PremiumSheet {
    id: root

    property WatchScreenState watchState

    objectName: "seasonDownloadSheet"

    Column {
        width: parent.width
        spacing: 14

        Text {
            width: parent.width
            text: "دانلود کل فصل " + (root.watchState ? Kit.faDigits(root.watchState.seasonNumberText) : "")
            horizontalAlignment: Text.AlignRight
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(18)
            font.weight: Font.ExtraBold
        }
        Text {
            width: parent.width
            text: "نسخه"
            horizontalAlignment: Text.AlignRight
            color: "#B0B0B0"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13)
            font.weight: Font.Bold
        }
        Flow {
            width: parent.width
            layoutDirection: Qt.RightToLeft
            spacing: 8

            Repeater {
                model: root.watchState ? root.watchState.sheetCategories : []

                Rectangle {
                    id: chip

                    required property string modelData
                    required property int index
                    readonly property bool marked: root.watchState.sheetCategory === chip.index

                    width: chipText.implicitWidth + 28
                    height: 38
                    radius: 12
                    color: chip.marked ? Qt.rgba(1, 1, 1, 0.10) : "#0A0A0A"
                    border.width: 0.5
                    border.color: chip.marked ? Qt.rgba(1, 1, 1, 0.30) : "#222222"

                    Text {
                        id: chipText

                        anchors.centerIn: parent
                        text: chip.modelData
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(13)
                        font.weight: Font.Bold
                    }
                    TapHandler {
                        onTapped: root.watchState.selectSheetCategory(chip.index)
                    }
                }
            }
        }
        Text {
            width: parent.width
            text: "کیفیت"
            horizontalAlignment: Text.AlignRight
            color: "#B0B0B0"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13)
            font.weight: Font.Bold
        }
        Column {
            width: parent.width
            spacing: 8

            Repeater {
                model: root.watchState ? root.watchState.sheetQualities : []

                Rectangle {
                    id: row

                    required property var modelData
                    readonly property bool marked: root.watchState.sheetQuality === row.modelData.quality

                    width: parent.width
                    height: 50
                    radius: 14
                    color: row.marked ? Qt.rgba(1, 1, 1, 0.10) : "#0A0A0A"
                    border.width: 0.5
                    border.color: row.marked ? Qt.rgba(1, 1, 1, 0.30) : "#222222"

                    Rectangle {
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        radius: 9
                        color: row.marked ? "white" : "transparent"
                        border.width: row.marked ? 0 : 1.5
                        border.color: "#666666"

                        KitIcon {
                            anchors.centerIn: parent
                            visible: row.marked
                            glyph: 0xE3D7
                            size: 12
                            color: "black"
                        }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 44
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.quality
                        color: "white"
                        font.family: Theme.latinFamily
                        font.pointSize: Kit.pt(13)
                        font.weight: Font.Bold
                    }
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.countText
                        color: "#666666"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(11.5)
                    }
                    TapHandler {
                        onTapped: root.watchState.selectSheetQuality(row.modelData.quality)
                    }
                }
            }
        }
        MetallicButton {
            objectName: "seasonDownloadStart"
            width: parent.width
            height: 50
            label: "شروع دانلود"
            glyph: 0xE67E
            primary: true
            onTapped: {
                root.watchState.startSeasonDownload();
                root.close();
            }
        }
    }
}
