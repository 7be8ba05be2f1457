import QtQuick
import Nivra

// The resting face of a poster card: framed dark box, the poster (or the generated art), the
// IMDb badge, a bottom scrim and the title.
Item {
    id: root

    property var movie: ({})
    property bool showBadge: true
    // The black frame is one pixel outside the card.
    readonly property int frameRadius: Theme.cardRadius + 1
    readonly property string posterUrl: (root.movie && root.movie.poster_url) ? String(root.movie.poster_url) : ""
    readonly property alias posterStatus: poster.status

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    KitShadow {
        target: frame
        radius: root.frameRadius
        blur: 20
        offsetY: 8
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    Rectangle {
        id: frame

        anchors.fill: parent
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
            PosterArt {
                objectName: "posterArt"
                anchors.fill: parent
                visible: !poster.ready
            }
            RoundedImage {
                id: poster

                objectName: "posterImage"
                anchors.fill: parent
                radius: Theme.cardRadius
                decodeWidth: 320
                url: root.posterUrl
            }
            ImdbBadge {
                objectName: "posterBadge"
                visible: root.showBadge
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 10
                anchors.rightMargin: 10
                score: Kit.imdbText(root.movie ? root.movie.imdb_score : undefined)
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 90
                radius: Theme.cardRadius
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.55) }
                    GradientStop { position: 0.86; color: "black" }
                    GradientStop { position: 1; color: "black" }
                }
            }
            ShadowText {
                objectName: "posterTitle"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                text: (root.movie && root.movie.title) ? String(root.movie.title) : ""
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
            PosterEdgeGuard {
                frameRadius: Theme.cardRadius
            }
        }
    }
}
