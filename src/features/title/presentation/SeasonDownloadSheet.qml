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
            text: "دانلود همه قسمت‌ها"
            horizontalAlignment: Text.AlignRight
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(20)
            font.weight: Font.ExtraBold
        }
        Text {
            objectName: "seasonSheetHint"
            width: parent.width
            text: "نسخه و کیفیت مورد نظر برای " + (root.watchState ? root.watchState.sheetSeasonTitle : "")
                  + " را انتخاب کنید — دانلود به‌ترتیب از قسمت اول شروع می‌شود."
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            lineHeight: 1.6
            color: "#666666"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(14)
        }
        // Version pills, only when there is a choice.
        ListView {
            objectName: "seasonSheetCategories"
            visible: root.watchState && root.watchState.sheetCategories.length >= 2
            width: parent.width
            height: visible ? 38 : 0
            orientation: ListView.Horizontal
            RowScroll.enabled: true
            layoutDirection: Qt.RightToLeft
            spacing: 8
            clip: true
            model: root.watchState ? root.watchState.sheetCategories : []

            delegate: Rectangle {
                id: chip

                required property string modelData
                required property int index
                readonly property bool marked: root.watchState.sheetCategory === chip.index

                width: chipText.implicitWidth + 28
                height: 38
                radius: 19
                color: chip.marked ? "#A78BFA" : "#0A0A0A"
                border.width: chip.marked ? 0 : 0.5
                border.color: "#222222"

                Text {
                    id: chipText

                    anchors.centerIn: parent
                    text: chip.modelData
                    color: chip.marked ? "black" : "#B0B0B0"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(13)
                    font.weight: Font.Bold
                }
                TapHandler {
                    onTapped: root.watchState.selectSheetCategory(chip.index)
                }
            }
        }
        Text {
            visible: root.watchState && root.watchState.sheetQualities.length === 0
            width: parent.width
            text: "کیفیتی برای این نسخه پیدا نشد"
            horizontalAlignment: Text.AlignHCenter
            color: "#666666"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13)
            topPadding: 12
            bottomPadding: 12
        }
        ListView {
            objectName: "seasonSheetQualities"
            width: parent.width
            height: Math.min(contentHeight, 300)
            spacing: 8
            clip: true
            interactive: contentHeight > height
            model: root.watchState ? root.watchState.sheetQualities : []

            delegate: Rectangle {
                id: row

                required property var modelData
                readonly property bool marked: root.watchState.sheetQuality === row.modelData.quality

                width: ListView.view.width
                height: 54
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
                    font.pointSize: Kit.pt(16)
                    font.weight: Font.Bold
                }
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.countText
                    color: "#666666"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(13.5)
                }
                TapHandler {
                    onTapped: root.watchState.selectSheetQuality(row.modelData.quality)
                }
            }
        }
        Item {
            objectName: "seasonDownloadStart"
            readonly property bool ready: root.watchState && root.watchState.sheetQuality.length > 0

            width: parent.width
            height: 52

            VioletBox {
                anchors.fill: parent
                radius: 18
                borderWidth: 0.6
                borderColor: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.18)
            }
            Row {
                anchors.centerIn: parent
                layoutDirection: Qt.RightToLeft
                spacing: 8
                opacity: parent.ready ? 0.87 : 0.40

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xE67E
                    size: 18
                    color: "black"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "شروع دانلود همه"
                    color: "black"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(16.5)
                    font.weight: Font.ExtraBold
                }
            }
            TapHandler {
                enabled: parent.ready
                onTapped: {
                    root.watchState.startSeasonDownload();
                    root.close();
                }
            }
        }
    }
}
