import QtQuick
import Nivra

// The chosen title as an accent chip: a glyph, the title and an end action (a close glyph, or a
// link text such as "تغییر").
Rectangle {
    id: chip

    property string title: ""
    property string glyphName: "check"
    // Empty: the close glyph.
    property string actionText: ""

    signal actionTapped()

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    width: Math.min(row.implicitWidth + 28, parent ? parent.width : 600)
    height: 40
    radius: 20
    color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.18)
    border.color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.6)

    Row {
        id: row

        anchors.centerIn: parent
        layoutDirection: Qt.RightToLeft
        spacing: 8

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyphName: chip.glyphName
            size: 14
            color: "#A78BFA"
        }
        Text {
            objectName: "reelTitleChipText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, chip.parent ? chip.parent.width - 120 : 400)
            elide: Text.ElideRight
            text: chip.title
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 14
            font.weight: 700
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: chip.actionText.length > 0 ? link.implicitWidth : 18
            height: 24

            Text {
                id: link

                anchors.centerIn: parent
                visible: chip.actionText.length > 0
                text: chip.actionText
                textFormat: Text.PlainText
                color: "#A78BFA"
                font.family: Theme.persianFamily
                font.pixelSize: 13
                font.weight: 700
                font.underline: true
            }
            KitIcon {
                anchors.centerIn: parent
                visible: chip.actionText.length === 0
                glyph: 58745
                size: 13
                color: "#D0D0D0"
            }
            TapHandler {
                onTapped: chip.actionTapped()
            }
        }
    }
}
