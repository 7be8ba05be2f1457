import QtQuick
import Nivra

// The status of a series card: the summary of its episodes' states, the average progress and
// the summed sizes.
Column {
    id: root

    property var card: ({})

    spacing: 6

    Item {
        width: root.width
        height: 20

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: root.card.summaryGlyph ?? 0
                size: 14
                color: root.card.summaryColor ?? "#666666"
            }
            Text {
                objectName: "downloadGroupSummary"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - 70)
                elide: Text.ElideRight
                text: root.card.summary ?? ""
                textFormat: Text.PlainText
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pixelSize: 12
            }
        }
        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: root.card.showPercent ?? false
            text: root.card.percent ?? ""
            textFormat: Text.PlainText
            color: root.card.percentColor ?? "#666666"
            font.family: Theme.persianFamily
            font.pixelSize: 13
            font.bold: true
        }
    }

    Text {
        width: root.width
        visible: text.length > 0
        horizontalAlignment: Text.AlignLeft
        text: root.card.totalSize ?? ""
        textFormat: Text.PlainText
        color: "#666666"
        font.family: Theme.persianFamily
        font.pixelSize: 11
    }

    Row {
        width: root.width
        visible: root.card.showBar ?? false
        layoutDirection: Qt.RightToLeft
        spacing: 8

        DownloadProgressBar {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - avgLabel.width - 8
            value: root.card.progress ?? 0
            fill: (root.card.anyDownloading ?? false) ? "#A78BFA" : Qt.rgba(0.4, 0.4, 0.4, 0.6)
        }
        Text {
            id: avgLabel

            text: "میانگین پیشرفت"
            textFormat: Text.PlainText
            color: "#666666"
            font.family: Theme.persianFamily
            font.pixelSize: 10
        }
    }

    Text {
        width: root.width
        visible: (root.card.showBar ?? false) && text.length > 0
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        text: root.card.bytesLine ?? ""
        textFormat: Text.PlainText
        color: "#666666"
        font.family: Theme.persianFamily
        font.pixelSize: 11
    }
}
