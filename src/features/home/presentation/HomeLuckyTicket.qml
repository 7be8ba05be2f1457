pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// One scratch ticket of the lucky draw: the title's poster under a violet cover the user
// scratches away (a drag) or has scratched (a click); once revealed the cover lifts off, the
// title line slides up, and a click opens the title.
Item {
    id: root

    required property LuckyDrawSectionState section
    required property string ticketKey
    required property int ticketIndex
    required property int ticketCount
    required property string title
    required property string yearText
    required property string posterUrl
    required property string scoreText
    // The section's shared animations (0..1).
    property real entrance: 1
    property real sweep: 0
    // Near the viewport. Far from it the card is not drawn, so its turning glow and its
    // twinkling cover repaint nothing.
    property bool live: true

    readonly property ScratchTicketState ticket: root.section.ticketState(root.ticketKey)
    readonly property real enter: Kit.easeOutCubic(Math.max(0, Math.min(1, (Math.max(0, Math.min(1, root.entrance)) - 0.06 * root.ticketIndex) / 0.56)))
    readonly property real cardWidth: root.width - 12
    readonly property real cardHeight: root.cardWidth / 0.66
    // The whole, opaque cover hides the card's background and poster: they are left out of the
    // frame until the first stroke.
    readonly property bool underCover: root.ticket !== null && root.ticket.untouched && cover.opacity >= 1

    implicitHeight: root.cardHeight + 12
    opacity: root.enter
    transform: [
        Scale {
            origin.x: root.width / 2
            origin.y: root.height / 2
            xScale: 0.94 + 0.06 * root.enter
            yScale: 0.94 + 0.06 * root.enter
        },
        Translate {
            y: (1 - root.enter) * 26
        }
    ]

    // The reveal (640 ms) and the automatic scratch (800 ms).
    property real pop: root.ticket && root.ticket.revealed ? 1 : 0
    property real autoProgress: 0

    Behavior on pop {
        NumberAnimation {
            duration: 640
        }
    }
    NumberAnimation {
        id: autoAnim

        target: root
        property: "autoProgress"
        from: 0
        to: 1
        duration: 800
    }
    // The automatic scratch plays from the moment the ticket says it runs. Read from the ticket's
    // property, not through a Connections on it: a ticket built while the machine is busy can
    // finish before its binding to the ticket is first read, and a Connections then falls back
    // to its parent item, which has no such signal.
    readonly property bool autoRunning: root.ticket !== null && root.ticket.autoRunning
    onAutoRunningChanged: {
        if (root.autoRunning)
            autoAnim.restart();
    }
    onAutoProgressChanged: {
        if (root.ticket && root.ticket.autoRunning)
            root.ticket.autoTick(root.autoProgress);
    }

    HoverLift {
        anchors.fill: parent
        liftScale: 1.03
        lift: 0.02
        liftEnabled: !(root.ticket && root.ticket.scratching)
        shadowRadius: 16
        scale: 1 + 0.04 * Math.sin(root.pop * Math.PI)

        PosterGlowRing {
            visible: root.live
            width: root.width
            height: root.height
            ringWidth: 6
            radius: 16
            imageUrl: root.posterUrl
            startPhase: (root.ticketIndex % 5) * 0.2

            Item {
                id: card

                objectName: "luckyCard"
                anchors.fill: parent
                onWidthChanged: root.ticket?.setCardSize(card.width, card.height)
                onHeightChanged: root.ticket?.setCardSize(card.width, card.height)
                Component.onCompleted: root.ticket?.setCardSize(card.width, card.height)
                // Every layer rounds its own corners (radius 10): no effect layer, so the
                // software renderer draws the card too.
                Rectangle {
                    anchors.fill: parent
                    visible: !root.underCover
                    radius: 10
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#141414" }
                        GradientStop { position: 1; color: "#0A0A0A" }
                    }
                    KitIcon {
                        anchors.centerIn: parent
                        glyph: 0xE45C
                        size: 30
                        color: Qt.rgba(1, 1, 1, 0.24)
                        visible: !poster.ready
                    }
                }
                RoundedImage {
                    id: poster

                    objectName: "luckyPoster"
                    anchors.fill: parent
                    visible: !root.underCover
                    url: root.posterUrl
                    decodeWidth: 520
                    radius: 10
                }

                // The title line, sliding up in the second part of the reveal.
                Item {
                    id: info

                    readonly property real t: Kit.easeOutCubic(Math.max(0, Math.min(1, (root.pop - 0.28) / 0.72)))

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: infoColumn.implicitHeight + 40
                    opacity: info.t
                    transform: Translate {
                        y: (1 - info.t) * 26
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        gradient: Gradient {
                            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                            GradientStop { position: 0.3; color: Qt.rgba(0, 0, 0, 0.3) }
                            GradientStop { position: 0.62; color: Qt.rgba(0, 0, 0, 0.72) }
                            GradientStop { position: 0.9; color: "black" }
                        }
                    }
                    Column {
                        id: infoColumn

                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 10
                        spacing: 6

                        HomeTailDotsText {
                            width: parent.width
                            fullText: root.title
                            pixelSize: 17
                        }
                        Row {
                            width: parent.width
                            layoutDirection: Qt.RightToLeft
                            spacing: 6

                            Text {
                                visible: root.yearText.length > 0
                                width: Math.max(0, parent.width - badge.width - 6)
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.yearText
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignRight
                                color: "#B0B0B0"
                                font.family: Theme.persianFamily
                                font.pointSize: Kit.pt(13.5)
                            }
                            ImdbBadge {
                                id: badge

                                visible: root.scoreText.length > 0
                                anchors.verticalCenter: parent.verticalCenter
                                score: root.scoreText
                                badgeScale: 1.1
                            }
                        }
                    }
                }

                // The cover: its own layer, so the strokes erase only the cover.
                ScratchCoverItem {
                    id: cover

                    readonly property real e: Kit.easeOutCubic(Math.max(0, Math.min(1, root.pop / 0.6)))
                    readonly property real sheenX: (root.ticketCount + 1) * root.sweep - (root.ticketCount - 1 - root.ticketIndex) - 0.5

                    objectName: "scratchCover"
                    anchors.fill: parent
                    visible: cover.opacity > 0
                    ticket: root.ticket
                    ticketIndex: root.ticketIndex
                    radius: 10
                    sheen: (cover.sheenX + 0.6) / 2.2
                    twinkle: (root.sweep + 0.37 * root.ticketIndex) % 1
                    opacity: 1 - Math.max(0, Math.min(1, root.pop / 0.55))
                    transform: [
                        Rotation {
                            origin.x: cover.width / 2
                            origin.y: cover.height / 2
                            angle: -0.022 * cover.e * 180 / Math.PI
                        },
                        Scale {
                            origin.x: cover.width / 2
                            origin.y: cover.height / 2
                            xScale: 1 + 0.02 * cover.e
                            yScale: 1 + 0.02 * cover.e
                        },
                        Translate {
                            y: -14 * cover.e
                        }
                    ]
                }
                ScratchFlakesItem {
                    objectName: "scratchFlakes"
                    anchors.fill: parent
                    visible: root.ticket !== null && root.ticket.hasFlakes
                    ticket: root.ticket
                }

                DragHandler {
                    id: drag

                    target: null
                    enabled: !(root.ticket && root.ticket.revealed)
                    onActiveChanged: {
                        if (drag.active)
                            root.ticket.panStart(drag.centroid.pressPosition.x, drag.centroid.pressPosition.y);
                        else
                            root.ticket.panEnd();
                    }
                    onCentroidChanged: {
                        if (drag.active)
                            root.ticket.panUpdate(drag.centroid.position.x, drag.centroid.position.y);
                    }
                }
                TapHandler {
                    onTapped: {
                        if (root.ticket.revealed)
                            root.section.open(root.ticketIndex);
                        else
                            root.ticket.startAuto();
                    }
                }
                HoverHandler {
                    cursorShape: root.ticket && root.ticket.revealed ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }
    }
}
