import QtQuick
import Nivra

// One of the two cards that lead to the product's pages: a brand gradient, two faint circles
// and a white pill "مشاهده".
Item {
    id: root

    property string title: ""
    property string subtitle: ""
    property color accent: "#2D7DC4"
    property var colors: []
    property var stops: []
    // Circles: [size, x, y, opacity] in card coordinates.
    property var circleA: [120, 0, 0, 0.06]
    property var circleB: [90, 0, 0, 0.04]

    signal tapped()

    implicitHeight: content.implicitHeight + 32
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    KitShadow {
        target: card
        radius: 20
        offsetY: 6
        blur: 18
        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.35)
    }
    Rectangle {
        id: card

        anchors.fill: parent
        radius: 20
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: root.stops[0] ?? 0; color: root.colors[0] ?? "black" }
            GradientStop { position: root.stops[1] ?? 0.5; color: root.colors[1] ?? "black" }
            GradientStop { position: root.stops[2] ?? 1; color: root.colors[2] ?? "black" }
            GradientStop { position: root.stops[3] ?? 1; color: root.colors[3] ?? root.colors[2] ?? "black" }
        }

        Rectangle {
            x: root.circleA[1]
            y: root.circleA[2]
            width: root.circleA[0]
            height: width
            radius: width / 2
            color: Qt.rgba(1, 1, 1, root.circleA[3])
        }
        Rectangle {
            x: root.circleB[1]
            y: root.circleB[2]
            width: root.circleB[0]
            height: width
            radius: width / 2
            color: Qt.rgba(1, 1, 1, root.circleB[3])
        }
        Row {
            id: content

            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 14

            Column {
                width: Math.min(280, card.width - 36 - 14 - pill.width)
                spacing: 3

                Text {
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(15.5)
                    font.weight: 800
                    font.letterSpacing: -0.2
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.15)
                }
                Text {
                    width: parent.width
                    text: root.subtitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    lineHeight: 1.35
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(11.5)
                    font.weight: 500
                }
            }
            Rectangle {
                id: pill

                anchors.verticalCenter: parent.verticalCenter
                width: pillRow.implicitWidth + 24
                height: 34
                radius: 24
                color: "white"

                Row {
                    id: pillRow

                    anchors.centerIn: parent
                    layoutDirection: Qt.RightToLeft
                    spacing: 4

                    Text {
                        text: "مشاهده"
                        textFormat: Text.PlainText
                        color: root.accent
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                        font.weight: 800
                    }
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 57486
                        size: 14
                        color: root.accent
                    }
                }
            }
        }
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
