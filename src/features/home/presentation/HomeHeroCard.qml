pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// One card of the hero slider, placed, sized and turned by HeroSliderState: its picture (the
// backdrop, the poster that fades in as the card leaves the centre, a dimming veil) and, near
// the centre, the title and the score.
Item {
    id: card

    required property int index
    required property bool shown
    required property real cardX
    required property real cardY
    required property real cardWidth
    required property real cardHeight
    required property real radius
    required property real turn
    required property real cardOpacity
    required property bool interactive
    required property bool centre
    required property real depth
    required property real posterOpacity
    required property real dimOpacity
    required property real overlayOpacity
    required property string backdropUrl
    required property string posterUrl
    required property string title
    required property string score

    // The centre card's size at rest: its shadow is made once at that size and scaled with
    // the card while it moves, rather than blurred anew for every frame's size.
    property real restWidth: card.cardWidth
    property real restHeight: card.cardHeight
    // The widths its pictures are decoded at (the slider's, so its precached copies are used).
    property int backdropDecodeWidth: 1080
    property int posterDecodeWidth: 480

    signal tapped(int slot)
    signal posterFailed(string url)

    objectName: "heroCard" + card.index
    x: card.cardX
    y: card.cardY
    width: card.cardWidth
    height: card.cardHeight
    // The nearest card is painted last.
    z: 10 - card.depth * 2
    visible: card.shown && card.cardOpacity > 0.01
    opacity: card.cardOpacity

    // The shadow follows the card's size but not its tilt: the centre card turns a few degrees
    // at most, which a 38 px blur does not show, and an untilted shadow is scaled rather than
    // put through the painter's perspective path on every step of a turn without a GPU.
    ShadowBox {
        id: shadow

        // At rest the scale is 1 and the shadow is the card's own.
        x: (card.width - card.restWidth) / 2 - shadow.extent
        y: (card.height - card.restHeight) / 2 - shadow.extent + 14
        width: card.restWidth + 2 * shadow.extent
        height: card.restHeight + 2 * shadow.extent
        radius: 20
        blur: 38
        color: Qt.rgba(0, 0, 0, 0.5)
        visible: card.centre && card.restWidth > 0 && card.restHeight > 0
        transform: Scale {
            origin.x: shadow.width / 2
            origin.y: shadow.height / 2
            xScale: card.restWidth > 0 ? card.width / card.restWidth : 1
            yScale: card.restHeight > 0 ? card.height / card.restHeight : 1
        }
    }

    // The turning card.
    Item {
        id: face

        anchors.fill: parent
        transform: Rotation {
            origin.x: face.width / 2
            origin.y: face.height / 2
            axis { x: 0; y: 1; z: 0 }
            angle: card.turn
        }

        // The ground, the backdrop, the poster fading in over it, the dimming veil and the
        // shade under the title, as one picture: a tilted card then goes through the painter's
        // perspective path once, not once for each of them.
        HeroCardPicture {
            objectName: "heroCardPicture"
            anchors.fill: parent
            radius: card.radius
            // In the poster's place when it has none or it failed.
            backdropUrl: card.backdropUrl !== "" ? card.backdropUrl : card.posterUrl
            backdropDecodeWidth: card.backdropDecodeWidth
            posterUrl: card.posterUrl
            posterDecodeWidth: card.posterDecodeWidth
            posterOpacity: card.posterOpacity
            dimOpacity: card.dimOpacity
            // The shade under the title and the score.
            shadeOpacity: card.overlayOpacity
            onPosterFailed: (url) => card.posterFailed(url)
        }

        // ---- title and score ----
        Item {
            anchors.fill: parent
            opacity: card.overlayOpacity
            visible: card.overlayOpacity > 0.01

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                spacing: 6

                ShadowText {
                    objectName: "heroCardTitle"
                    width: parent.width
                    height: implicitHeight
                    visible: card.title !== ""
                    text: card.title
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 19
                    font.weight: 800
                    font.letterSpacing: -0.4
                    lineHeight: 1.2
                    horizontalAlignment: Text.AlignRight
                    rightToLeft: true
                    maximumLineCount: 2
                    shadowColor: Qt.rgba(0, 0, 0, 0.87)
                    shadowOffsetX: -1
                    shadowOffsetY: 2
                    shadowBlur: 10
                }
                Row {
                    anchors.right: parent.right
                    layoutDirection: Qt.RightToLeft
                    spacing: 8
                    visible: card.score !== "" && card.score !== "0.0"

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: imdbText.implicitWidth + 10
                        height: imdbText.implicitHeight + 4
                        radius: 4
                        color: "#A78BFA"

                        Text {
                            id: imdbText

                            anchors.centerIn: parent
                            text: "IMDb"
                            color: "black"
                            font.pixelSize: 11
                            font.weight: 800
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.score + "/10"
                        textFormat: Text.PlainText
                        color: "#C4B0FD"
                        font.family: Theme.latinFamily
                        font.pixelSize: 15
                        font.weight: 800
                        font.letterSpacing: -0.2
                        style: Text.Raised
                        styleColor: Qt.rgba(0, 0, 0, 0.5)
                    }
                }
            }
        }

        TapHandler {
            enabled: card.interactive
            onTapped: card.tapped(card.index)
        }
    }
}
