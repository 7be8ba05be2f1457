import QtQuick
import Nivra

// The biography: collapsed to four lines, with a pill that opens and closes it. The text is
// shown as plain text, tags and all.
Rectangle {
    id: root

    // Drawn physically, right to left by hand.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    property string bio: ""
    property bool expanded: false

    visible: root.bio.trim().length > 0
    height: visible ? content.height + 32 : 0
    radius: 22
    color: "#141418"
    border.color: Qt.rgba(1, 1, 1, 0.05)

    Column {
        id: content

        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        Row {
            anchors.right: parent.right
            spacing: 8
            layoutDirection: Qt.RightToLeft

            Rectangle {
                width: 28
                height: 28
                radius: 8
                color: Qt.rgba(0.55, 0.36, 0.96, 0.16)

                KitIcon {
                    anchors.centerIn: parent
                    glyph: 57887
                    size: 14
                    color: Theme.primary
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "درباره بازیگر"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 15
                font.weight: 800
            }
        }
        Text {
            objectName: "actorBio"
            width: parent.width
            text: root.bio
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            maximumLineCount: root.expanded ? 100000 : 4
            elide: Text.ElideRight
            lineHeight: 1.5
            color: "#C8C8D0"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13.5)
        }
        Rectangle {
            objectName: "bioToggle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: pillRow.implicitWidth + 28
            height: 32
            radius: 16
            color: Qt.rgba(0.55, 0.36, 0.96, 0.14)

            Row {
                id: pillRow

                anchors.centerIn: parent
                spacing: 6
                layoutDirection: Qt.RightToLeft

                Text {
                    text: root.expanded ? "بستن" : "بیشتر بخوانید"
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(12.5)
                    font.weight: 700
                }
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 57488
                    size: 12
                    color: Theme.primary
                    rotation: root.expanded ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 220 } }
                }
            }
            TapHandler {
                onTapped: root.expanded = !root.expanded
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
