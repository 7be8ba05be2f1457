import QtQuick
import Nivra

// A title to link a reel to: the poster, the title and its year, and the selection circle at the
// end; the whole card is tappable. A chosen card is lighter with a white edge.
Rectangle {
    id: card

    property string title: ""
    property string posterUrl: ""
    property string yearText: ""
    property bool chosen: false

    signal tapped()

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    height: 196
    radius: 20
    color: card.chosen ? Qt.rgba(1, 1, 1, 0.10) : "#141418"
    border.width: 1
    border.color: card.chosen ? Qt.rgba(1, 1, 1, 0.35) : Qt.rgba(1, 1, 1, 0.06)

    Item {
        id: poster

        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 132
        height: 180

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "#1E1E24"
        }
        KitIcon {
            anchors.centerIn: parent
            visible: !image.ready
            glyphName: "film"
            size: 28
            color: "#555555"
        }
        RoundedImage {
            id: image

            anchors.fill: parent
            radius: 14
            decodeWidth: 320
            url: card.posterUrl
            visible: ready
        }
    }
    Column {
        anchors.right: poster.left
        anchors.rightMargin: 16
        anchors.left: circle.right
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Text {
            objectName: "reelTitleCardTitle"
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 18
            font.weight: 800
        }
        Text {
            width: parent.width
            visible: card.yearText.length > 0
            text: card.yearText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: "#9A9AA0"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
    }
    Rectangle {
        id: circle

        objectName: "reelTitleCardCircle"
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 17
        color: card.chosen ? "white" : "transparent"
        border.width: card.chosen ? 0 : 2
        border.color: "#5A5A60"

        KitIcon {
            anchors.centerIn: parent
            visible: card.chosen
            glyphName: "check"
            size: 15
            color: "black"
        }
    }
    TapHandler {
        onTapped: card.tapped()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
