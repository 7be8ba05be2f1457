import QtQuick
import Nivra

// One episode row of the watch page: its slice of the series' blurred poster behind a veil,
// the number badge, title and runtime, and the watch and download buttons.
Item {
    id: root

    required property string number
    required property string title
    required property string runtime
    required property int index
    property string imageUrl
    property string fallbackUrl
    property int count: 1

    signal watch()
    signal download()

    implicitHeight: 64 + 8
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Item {
        id: card

        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        width: Math.min(parent.width - 36, 1080)
        height: 64

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "#141414"
            visible: root.imageUrl.length === 0
        }
        ContinuousGlassImage {
            objectName: "episodeGlass"
            anchors.fill: parent
            visible: root.imageUrl.length > 0
            url: root.imageUrl
            fallbackUrl: root.fallbackUrl
            index: root.index
            count: root.count
            blurSigma: 22
            decodeWidth: 720
            startFraction: 0
            smear: false
            radius: 14
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(0, 0, 0, 0.42)
            border.width: 0.6
            border.color: Qt.rgba(1, 1, 1, 0.10)
        }
        Rectangle {
            id: badge

            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.12)
            border.width: 0.7
            border.color: Qt.rgba(1, 1, 1, 0.22)

            Text {
                anchors.centerIn: parent
                text: root.number
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(16)
                font.weight: Font.ExtraBold
            }
        }
        Rectangle {
            id: downloadButton

            objectName: "episodeDownload"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 10
            color: "transparent"

            VioletBox {
                anchors.fill: parent
                radius: 10
            }
            KitIcon {
                anchors.centerIn: parent
                glyph: 0xE67E
                size: 16
                color: "black"
            }
            TapHandler {
                onTapped: root.download()
            }
        }
        Rectangle {
            id: watchButton

            objectName: "episodeWatch"
            anchors.left: downloadButton.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.10)
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.20)

            KitIcon {
                anchors.centerIn: parent
                glyph: 0xEE6A
                size: 18
                color: "white"
            }
            TapHandler {
                onTapped: root.watch()
            }
        }
        Column {
            anchors.right: badge.left
            anchors.rightMargin: 12
            anchors.left: watchButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                width: parent.width
                text: root.title
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideLeft
                maximumLineCount: 1
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13)
                font.weight: Font.Bold
            }
            Text {
                visible: root.runtime.length > 0
                width: parent.width
                text: root.runtime
                horizontalAlignment: Text.AlignRight
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(11)
            }
        }
    }
}
