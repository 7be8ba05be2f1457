import QtQuick
import Nivra

// One episode in the open panel of a series card: over its own slice of the card's blurred
// picture, the episode number, its state and progress, and its two buttons.
Item {
    id: root

    property var tile: ({})
    property string imageUrl: ""
    property string fallbackUrl: ""
    property int sliceIndex: 0
    property int sliceCount: 1
    property real offset: 0
    property real imageWidth: 0
    readonly property string status: root.tile.status ?? ""
    readonly property bool running: root.status === "downloading" || root.status === "paused"

    signal mainTapped()
    signal deleteTapped()

    height: content.height + 16

    ContinuousGlassImage {
        anchors.fill: parent
        visible: root.imageUrl.length > 0
        url: root.imageUrl
        fallbackUrl: root.fallbackUrl
        blurSigma: 22
        decodeWidth: 420
        index: root.sliceIndex
        count: Math.max(1, root.sliceCount)
        sliceTop: root.offset
        referenceWidth: root.imageWidth
        smear: false
        radius: 11
    }
    Rectangle {
        anchors.fill: parent
        radius: 11
        color: root.imageUrl.length > 0 ? Qt.rgba(0, 0, 0, 0.42) : Qt.rgba(1, 1, 1, 0.05)
    }

    Item {
        id: content

        x: 10
        y: 8
        width: root.width - 20
        height: Math.max(38, lines.height)

        Rectangle {
            id: badge

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            height: 38
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.08)

            Text {
                anchors.centerIn: parent
                text: root.tile.episodeBadge ?? ""
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 15
                font.bold: true
            }
        }

        Row {
            id: buttons

            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5

            DownloadIconButton {
                objectName: "episodeDeleteButton"
                glyph: 0xF31C
                danger: true
                onTapped: root.deleteTapped()
            }
            DownloadIconButton {
                objectName: "episodeMainButton"
                glyph: root.tile.main ? root.tile.main.glyph : 0
                primary: root.tile.main ? root.tile.main.primary : false
                onTapped: root.mainTapped()
            }
        }

        Column {
            id: lines

            anchors.right: badge.left
            anchors.rightMargin: 10
            anchors.left: buttons.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5

            Item {
                width: lines.width
                height: 18

                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    layoutDirection: Qt.RightToLeft
                    spacing: 8

                    Text {
                        text: root.tile.episodeLabel ?? ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                        font.bold: true
                    }
                    Text {
                        visible: text.length > 0
                        text: root.tile.quality ?? ""
                        textFormat: Text.PlainText
                        color: "#A78BFA"
                        font.family: Theme.latinFamily
                        font.pixelSize: 11
                    }
                }
                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    Text {
                        visible: root.running
                        text: root.tile.percent ?? ""
                        textFormat: Text.PlainText
                        color: root.status === "downloading" ? "#A78BFA" : "#666666"
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                        font.bold: true
                    }
                    Text {
                        objectName: "episodeStatusWord"
                        visible: text.length > 0
                        text: root.tile.tileWord ?? ""
                        textFormat: Text.PlainText
                        color: root.tile.tileColor ?? "#666666"
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                    }
                }
            }

            DownloadProgressBar {
                width: lines.width
                height: 3.5
                visible: root.running || root.status === "completed"
                value: root.tile.progress ?? 0
                fill: root.status === "downloading" ? "#A78BFA" : root.status === "completed" ? "#2DD4BF" : Qt.rgba(0.4, 0.4, 0.4, 0.6)
            }

            Item {
                width: lines.width
                height: 15
                visible: (root.tile.tileSizeText ?? "").length > 0

                Row {
                    id: tileRates

                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    layoutDirection: Qt.RightToLeft
                    spacing: 10
                    visible: root.status === "downloading"

                    Text {
                        visible: text.length > 0
                        text: root.tile.speed ?? ""
                        textFormat: Text.PlainText
                        color: "#A78BFA"
                        font.family: Theme.persianFamily
                        font.pixelSize: 11
                    }
                    Text {
                        visible: text.length > 0
                        text: root.tile.eta ?? ""
                        textFormat: Text.PlainText
                        color: "#666666"
                        font.family: Theme.persianFamily
                        font.pixelSize: 11
                    }
                }
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, parent.width - (tileRates.visible ? tileRates.width + 10 : 0))
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    text: root.tile.tileSizeText ?? ""
                    textFormat: Text.PlainText
                    color: "#666666"
                    font.family: Theme.persianFamily
                    font.pixelSize: 11
                }
            }
        }
    }
}
