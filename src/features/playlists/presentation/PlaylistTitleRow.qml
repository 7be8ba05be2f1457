import QtQuick
import Nivra

// One title to choose for a playlist: the poster, the title and year, and the round mark at the
// end; a chosen row is lighter. A tap anywhere toggles it.
Rectangle {
    id: row

    property string title: ""
    property string year: ""
    property string posterUrl: ""
    property bool selected: false

    signal tapped()

    height: 180 + 28
    radius: 18
    color: row.selected ? Qt.rgba(1, 1, 1, 0.10) : (hover.hovered ? "#17171B" : Theme.card)
    border.width: 1
    border.color: row.selected ? Qt.rgba(1, 1, 1, 0.35) : Theme.border
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        id: poster

        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 132
        height: 180
        radius: 12
        gradient: Gradient {
            GradientStop { position: 0; color: "#1E1E24" }
            GradientStop { position: 1; color: "#0D0D10" }
        }

        KitIcon {
            anchors.centerIn: parent
            visible: row.posterUrl.length === 0 || image.status === RoundedImage.Error
            glyph: 59347
            size: 44
            color: "#55555C"
        }
        RoundedImage {
            id: image

            anchors.fill: parent
            radius: 12
            decodeWidth: 320
            url: row.posterUrl
        }
    }
    Column {
        anchors.right: poster.left
        anchors.rightMargin: 14
        anchors.left: mark.right
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Text {
            objectName: "titleRowName"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pixelSize: 16
            font.weight: 700
        }
        Text {
            width: parent.width
            visible: row.year.length > 0
            text: row.year
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: "#9E9E9E"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
    }
    Rectangle {
        id: mark

        objectName: "titleRowMark"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 17
        color: row.selected ? "white" : "transparent"
        border.width: row.selected ? 0 : 1.5
        border.color: "#66666E"

        KitIcon {
            anchors.centerIn: parent
            visible: row.selected
            glyph: 58327
            size: 16
            color: "black"
        }
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    // A mouse area takes the press for itself, so a press that an item above took never
    // toggles the row.
    MouseArea {
        anchors.fill: parent
        onClicked: row.tapped()
    }
}
