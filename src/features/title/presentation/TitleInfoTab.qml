pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The information section: one labelled tile per fact of the title.
Column {
    id: root

    property TitlePageState pageState

    Repeater {
        model: root.pageState ? root.pageState.information : null

        Item {
            id: tile

            required property string label
            required property string value
            required property int glyph
            required property bool last

            width: root.width
            height: Math.max(32, texts.implicitHeight) + 28

            Rectangle {
                id: iconBox

                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 10
                color: "#0A0A0A"
                border.width: 0.5
                border.color: "#222222"

                KitIcon {
                    anchors.centerIn: parent
                    glyph: tile.glyph
                    size: 16
                    color: "#B0B0B0"
                }
            }
            Column {
                id: texts

                anchors.right: iconBox.left
                anchors.rightMargin: 12
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    width: parent.width
                    text: tile.label
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    color: "#666666"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(11)
                }
                Text {
                    width: parent.width
                    text: tile.value
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.Wrap
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(14)
                    font.weight: 600
                    font.letterSpacing: -0.2
                }
            }
            Rectangle {
                visible: !tile.last
                anchors.bottom: parent.bottom
                width: parent.width
                height: 0.5
                color: "#181818"
            }
        }
    }
}
