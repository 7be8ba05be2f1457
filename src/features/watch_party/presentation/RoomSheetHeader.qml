import QtQuick
import Nivra

// The header of the create-room sheets: the poster, the title (two lines at most) over its
// chips, and the close control at the left.
Item {
    id: root

    property string poster: ""
    property string title: ""
    // Each chip: text and accent (bool).
    property var chips: []

    signal closeTapped()

    implicitHeight: 62
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        id: posterBox

        anchors.right: parent.right
        width: 44
        height: 62
        radius: 8
        color: "#1E1E22"
        clip: true

        KitIcon {
            anchors.centerIn: parent
            visible: !image.ready
            glyphName: "film"
            size: 16
            color: "#55555C"
        }
        RoundedImage {
            id: image

            anchors.fill: parent
            radius: 8
            decodeWidth: 132
            url: root.poster
        }
    }
    Column {
        anchors.right: posterBox.left
        anchors.rightMargin: 12
        anchors.left: close.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Row {
            anchors.right: parent.right
            layoutDirection: Qt.RightToLeft
            spacing: 6

            Repeater {
                model: root.chips

                Rectangle {
                    id: chip

                    required property var modelData

                    width: Math.min(chipText.implicitWidth + 16, 220)
                    height: 22
                    radius: 11
                    color: chip.modelData.accent ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.18) : Qt.rgba(1, 1, 1, 0.08)

                    Text {
                        id: chipText

                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, 204)
                        text: chip.modelData.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: chip.modelData.accent ? Theme.accent : "#B0B0B8"
                        font.family: Theme.persianFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
    Rectangle {
        id: close

        objectName: "sheetClose"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 17
        color: Qt.rgba(1, 1, 1, 0.08)

        KitIcon {
            anchors.centerIn: parent
            glyphName: "cross-small"
            size: 15
            color: "#C8C8D0"
        }
        TapHandler {
            cursorShape: Qt.PointingHandCursor
            onTapped: root.closeTapped()
        }
    }
}
