import QtQuick
import Nivra

// The widening poster card: on hover it grows from its poster width to a 16:9 box of the
// same height, cross-fades the poster into the backdrop and fades in the title and summary.
Item {
    id: root

    property var movie: ({})
    property real collapsedWidth: 140
    // The black frame is one pixel outside the card.
    readonly property int frameRadius: Theme.cardRadius + 1
    property real expandedWidth: 16 * root.cardHeight / 9
    property real cardHeight: 210
    property bool showBadge: true
    property real marginLeft: 0
    property real marginRight: 0
    // Off where the owner watches the pointer itself and calls controller.enter() and exit().
    property bool handlesHover: true
    readonly property real t: ctrl.t
    readonly property alias controller: ctrl
    readonly property string posterUrl: (root.movie && root.movie.poster_url) ? String(root.movie.poster_url) : ""
    readonly property string backdropUrl: (root.movie && root.movie.backdrop_url) ? String(root.movie.backdrop_url) : ""
    readonly property string titleText: (root.movie && root.movie.title) ? String(root.movie.title) : ""
    // Whether the poster is still on its way (the resting face is not final yet).
    readonly property bool posterLoading: narrow.status === RoundedImage.Loading

    width: root.marginLeft + root.marginRight + root.collapsedWidth + (root.expandedWidth - root.collapsedWidth) * root.t
    implicitWidth: root.width
    implicitHeight: root.cardHeight + 8 + meta.implicitHeight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    BackdropExpandController {
        id: ctrl

        card: root
        movie: root.movie || ({})
    }
    HoverHandler {
        enabled: root.handlesHover
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
        cursorShape: Qt.PointingHandCursor
        onHoveredChanged: hovered ? ctrl.enter() : ctrl.exit()
    }
    KitShadow {
        target: frame
        radius: root.frameRadius
        blur: 20 + 14 * root.t
        offsetY: 8 + 4 * root.t
        color: Qt.rgba(0, 0, 0, 0.45 + 0.2 * root.t)
    }
    Rectangle {
        id: frame

        objectName: "expandBox"
        anchors.right: parent.right
        anchors.rightMargin: root.marginRight
        anchors.top: parent.top
        width: root.collapsedWidth + (root.expandedWidth - root.collapsedWidth) * root.t
        height: root.cardHeight
        radius: root.frameRadius
        color: "black"

        Item {
            id: inner

            anchors.fill: parent
            anchors.margins: 1

            Rectangle {
                anchors.fill: parent
                radius: Theme.cardRadius
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.surface }
                    GradientStop { position: 1; color: Theme.windowBackground }
                }
            }
            RoundedImage {
                objectName: "wideImage"
                anchors.fill: parent
                radius: Theme.cardRadius
                decodeWidth: 760
                opacity: root.t
                visible: root.t > 0 && url.length > 0
                // Asked for only once the card is hovered: resting rows load posters alone.
                url: (ctrl.hovered || root.t > 0) ? (root.backdropUrl.length > 0 ? root.backdropUrl : root.posterUrl) : ""
            }
            RoundedImage {
                id: narrow

                objectName: "narrowImage"
                anchors.fill: parent
                radius: Theme.cardRadius
                decodeWidth: 320
                opacity: 1 - root.t
                visible: root.t < 1
                url: root.posterUrl
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: root.cardHeight * (0.55 + 0.27 * root.t)
                radius: Theme.cardRadius
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.22; color: Qt.rgba(0, 0, 0, 0.28) }
                    GradientStop { position: 0.58; color: Qt.rgba(0, 0, 0, 0.78) }
                    GradientStop { position: 0.9; color: "black" }
                    GradientStop { position: 1; color: "black" }
                }
            }
            ImdbBadge {
                objectName: "expandBadge"
                visible: root.showBadge && root.t < 0.999
                opacity: 1 - root.t
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 10
                anchors.rightMargin: 10
                score: Kit.imdbText(root.movie ? root.movie.imdb_score : undefined)
            }
            ShadowText {
                objectName: "expandRestingTitle"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                opacity: 1 - root.t
                visible: root.t < 1
                text: root.titleText
                horizontalAlignment: Text.AlignLeft
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13.5)
                font.weight: 700
                font.letterSpacing: -0.2
                shadowColor: "black"
                shadowOffsetY: 1
                shadowBlur: 4
            }
            Column {
                objectName: "expandSummary"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.bottomMargin: 10
                spacing: 5
                opacity: Kit.summaryOpacity(root.t)
                visible: opacity > 0

                ShadowText {
                    objectName: "expandSummaryTitle"
                    width: parent.width
                    text: root.titleText
                    horizontalAlignment: Text.AlignRight
                    rightToLeft: true
                    color: Theme.textPrimary
                    font.family: Theme.persianFamily
                    font.pixelSize: 15
                    font.weight: 800
                    font.letterSpacing: -0.3
                    shadowColor: Qt.rgba(0, 0, 0, 0.87)
                    shadowBlur: 6
                }
                Text {
                    width: parent.width
                    visible: text.length > 0
                    text: ctrl.summary
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                    lineHeight: 1.65
                    color: Qt.rgba(1, 1, 1, 0.82)
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(11.5)
                }
            }
            PosterEdgeGuard {
                frameRadius: Theme.cardRadius
            }
        }
    }
    PosterMetaLine {
        id: meta

        anchors.top: frame.bottom
        anchors.topMargin: 8
        anchors.right: frame.right
        width: frame.width
        movie: root.movie
    }
}
