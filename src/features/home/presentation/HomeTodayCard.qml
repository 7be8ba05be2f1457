pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// One of today's picks: the artwork sharp on the left fading into its own blurred colours, a
// slow mist of its colour, and a panel on the right with the label, the title, the year, the
// score and the watch button. A click anywhere opens the title.
Item {
    id: root

    required property string title
    required property string yearText
    required property string imageUrl
    required property real score

    // Near the viewport: the mist drifts only then (far from it, it would repaint unseen).
    property bool live: true

    signal opened

    implicitHeight: 190

    Rectangle {
        anchors.fill: parent
        radius: 25
        color: "black"
    }
    Item {
        id: inner

        anchors.fill: parent
        anchors.margins: 1
        // Every layer rounds its own corners (radius 24): no effect layer, so the software
        // renderer draws the card too.
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "#0F0F0F"
        }
        TodayArtworkItem {
            anchors.fill: parent
            radius: 24
            url: root.imageUrl
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.24; color: "transparent" }
                GradientStop { position: 0.42; color: Qt.rgba(0x0F / 255, 0x0F / 255, 0x0F / 255, 0.12) }
                GradientStop { position: 0.64; color: Qt.rgba(0x0F / 255, 0x0F / 255, 0x0F / 255, 0.38) }
                GradientStop { position: 0.85; color: Qt.rgba(0x0F / 255, 0x0F / 255, 0x0F / 255, 0.78) }
                GradientStop { position: 1; color: Qt.rgba(0x0F / 255, 0x0F / 255, 0x0F / 255, 0.95) }
            }
        }
        TodayMistItem {
            id: mist

            objectName: "todayMist"
            anchors.fill: parent
            radius: 24
            imageUrl: root.imageUrl
            opacity: mist.ready ? 1 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 600
                    easing.type: Easing.OutQuad
                }
            }
            // Without a GPU the mist holds still, like the hero's fog between turns: an endless
            // drift draws the whole window on the processor at every frame, for as long as the
            // card is near the viewport.
            NumberAnimation on phase {
                from: 0
                to: 1
                duration: 7000
                loops: Animation.Infinite
                running: mist.ready && root.visible && root.live && !root.RenderProfile.softwareRendering
            }
        }
        GradientBox {
            anchors.fill: parent
            radius: 24
            colors: [Qt.rgba(1, 1, 1, 0), Qt.rgba(1, 1, 1, 0.045), Qt.rgba(1, 1, 1, 0)]
            stops: [0, 0.45, 1]
            start: Qt.point(0.65, -1)
            end: Qt.point(1, 0.55)
        }

        // The text panel.
        Column {
            x: inner.width * 0.58 + 16
            width: inner.width - inner.width * 0.58 - 32
            anchors.verticalCenter: parent.verticalCenter

            Row {
                anchors.right: parent.right
                layoutDirection: Qt.RightToLeft
                spacing: 8

                GradientBox {
                    width: 26
                    height: 26
                    radius: 9
                    colors: ["#C4B0FD", "#A78BFA"]
                    stops: [0, 1]
                    start: Qt.point(0, -1)
                    end: Qt.point(0, 1)
                    KitIcon {
                        anchors.centerIn: parent
                        glyph: 0xF1A9
                        size: 13
                        color: "black"
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "پیشنهاد امروز"
                    textFormat: Text.PlainText
                    color: "#A78BFA"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(12.5)
                    font.weight: 800
                    font.letterSpacing: -0.2
                }
            }
            Item {
                width: 1
                height: 9
            }
            HomeTailDotsText {
                width: parent.width
                fullText: root.title
                pixelSize: 17.5
                spacing: -0.4
                lineHeight: 1
            }
            Item {
                width: 1
                height: 8
            }
            Row {
                anchors.right: parent.right
                layoutDirection: Qt.RightToLeft
                spacing: 7

                Text {
                    visible: root.yearText.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.yearText
                    textFormat: Text.PlainText
                    color: "#B0B0B0"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(12.5)
                    font.weight: 500
                }
                Text {
                    visible: root.yearText.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: "·"
                    color: "#666666"
                    font.pointSize: Kit.pt(12)
                }
                ImdbBadge {
                    visible: root.score > 0
                    anchors.verticalCenter: parent.verticalCenter
                    score: root.score.toFixed(1)
                }
            }
            Item {
                width: 1
                height: 13
            }
            // The watch button.
            Item {
                anchors.right: parent.right
                width: watchRow.implicitWidth + 28
                height: 36

                KitShadow {
                    target: watchPill
                    radius: 24
                    blur: 14
                    offsetY: 4
                    color: Qt.rgba(1, 1, 1, 0.2)
                }
                Rectangle {
                    id: watchPill

                    anchors.fill: parent
                    radius: 24
                    color: "white"
                }
                Row {
                    id: watchRow

                    anchors.centerIn: parent
                    layoutDirection: Qt.RightToLeft
                    spacing: 6

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 61034
                        size: 13
                        color: "black"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "مشاهده"
                        textFormat: Text.PlainText
                        color: "black"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(12.5)
                        font.weight: 800
                    }
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: root.opened()
                }
            }
        }
    }
    TapHandler {
        onTapped: root.opened()
    }
}
