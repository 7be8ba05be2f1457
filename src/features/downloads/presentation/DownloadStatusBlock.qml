import QtQuick
import Nivra

// The status of a single download under its card's title: state line with percentage, bar,
// and speed, remaining time and sizes; the completed size; or the failure line.
Column {
    id: root

    // The row's texts (DownloadsScreenState's card "row").
    property var row: ({})
    readonly property string status: root.row.status ?? ""
    readonly property bool running: root.status === "downloading" || root.status === "paused"

    spacing: 6

    // State line.
    Item {
        width: root.width
        height: 20
        visible: root.running || root.status === "completed" || root.status === "failed"

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: root.row.statusGlyph ?? 0
                size: 14
                color: root.row.statusColor ?? "#666666"
            }
            Text {
                objectName: "downloadStatusWord"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - 70)
                text: root.status === "failed" ? (root.row.errorLine ?? "") : (root.row.statusWord ?? "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.row.statusColor ?? "#666666"
                font.family: Theme.persianFamily
                font.pixelSize: 12
            }
        }
        Text {
            objectName: "downloadPercent"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: root.running
            text: root.row.percent ?? ""
            textFormat: Text.PlainText
            color: root.status === "downloading" ? "#A78BFA" : "#666666"
            font.family: Theme.persianFamily
            font.pixelSize: 13
            font.bold: true
        }
    }

    DownloadProgressBar {
        width: root.width
        visible: root.running || root.status === "completed"
        value: root.row.progress ?? 0
        fill: root.status === "downloading" ? "#A78BFA" : root.status === "completed" ? "#2DD4BF" : Qt.rgba(0.4, 0.4, 0.4, 0.6)
    }

    // Speed, remaining time and sizes.
    Item {
        width: root.width
        height: 16
        visible: root.running

        Row {
            id: rates

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 10

            Text {
                visible: text.length > 0
                text: root.row.speed ?? ""
                textFormat: Text.PlainText
                color: "#A78BFA"
                font.family: Theme.persianFamily
                font.pixelSize: 11
            }
            Text {
                visible: text.length > 0
                text: root.row.eta ?? ""
                textFormat: Text.PlainText
                color: "#666666"
                font.family: Theme.persianFamily
                font.pixelSize: 11
            }
        }
        Text {
            objectName: "downloadSizeText"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, root.width - rates.width - 10)
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            text: root.row.sizeText ?? ""
            textFormat: Text.PlainText
            color: root.status === "downloading" ? "#B0B0B0" : "#666666"
            font.family: Theme.persianFamily
            font.pixelSize: 11
        }
    }

    Text {
        width: root.width
        visible: root.status === "completed" && text.length > 0
        horizontalAlignment: Text.AlignLeft
        text: root.row.completedSize ?? ""
        textFormat: Text.PlainText
        color: "#666666"
        font.family: Theme.persianFamily
        font.pixelSize: 11
    }
}
