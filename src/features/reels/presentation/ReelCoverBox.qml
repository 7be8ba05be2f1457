import QtQuick
import Nivra

// The 9:16 cover box of the reel screens: a local picture or the server's cover, else a glyph
// with its texts; a chip in the top-left corner once there is a picture, or always where the box
// replaces a cover the reel already has (the edit screen: with or without a picture, tapping
// changes it). Tapping it picks.
Rectangle {
    id: box

    // A file URL (`local`) or a web address.
    property string source: ""
    property bool local: false
    property bool accentEdge: false
    property string emptyTitle: ""
    property string emptyText: ""
    property string emptyGlyphName: "picture"
    // The "change cover" chip shows even while there is no picture.
    property bool chipAlways: false

    signal tapped()

    readonly property bool showsPicture: picture.ready

    width: Math.min(300, parent ? parent.width : 300)
    height: box.width * 16 / 9
    radius: 22
    color: "#141418"
    border.width: 1
    border.color: box.accentEdge ? "#A78BFA" : "#33FFFFFF"
    clip: true

    Column {
        anchors.centerIn: parent
        spacing: 8
        visible: !box.showsPicture

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyphName: box.emptyGlyphName
            size: 40
            color: "#777777"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: box.emptyTitle.length > 0
            text: box.emptyTitle
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 16
            font.weight: 700
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: box.emptyText.length > 0
            text: box.emptyText
            textFormat: Text.PlainText
            color: "#8A8A8A"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
    }
    // The picture inside the rounded edge: a file chosen on this computer, or the server's cover.
    RoundedImage {
        id: picture

        objectName: box.local ? "reelCoverLocal" : "reelCoverRemote"
        anchors.fill: parent
        anchors.margins: 1
        radius: box.radius - 1
        decodeWidth: 600
        localFile: box.local ? Kit.localPath(box.source) : ""
        url: box.local ? "" : box.source
        visible: ready
    }
    Rectangle {
        objectName: "reelCoverChip"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        visible: box.showsPicture || box.chipAlways
        width: chipText.implicitWidth + 20
        height: 30
        radius: 15
        color: "#B3000000"

        Text {
            id: chipText

            anchors.centerIn: parent
            text: "تغییر کاور"
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 12
            font.weight: 700
        }
    }
    TapHandler {
        onTapped: box.tapped()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
