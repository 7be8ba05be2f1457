import QtQuick
import Nivra

// The card of the saved titles and the archive: the poster filling a rounded card (the
// generated art without one), a dark fade under the title, the year and genre line, and a
// badge at the top right. The saved titles add a heart button at the top left.
Item {
    id: root

    property var movie: ({})
    property string yearGenre: ""
    property string badgeText: ""
    property int badgeGlyph: 0
    property bool showHeart: false
    property real cornerRadius: 22
    readonly property string posterUrl: (root.movie && root.movie.poster_url) ? String(root.movie.poster_url) : ""

    signal opened()
    signal heartTapped()

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    KitShadow {
        target: card
        radius: root.cornerRadius
        blur: 18
        offsetY: 6
        color: Qt.rgba(0, 0, 0, 0.4)
    }
    Rectangle {
        id: card

        anchors.fill: parent
        radius: root.cornerRadius
        color: Theme.surface
        border.color: "#1AFFFFFF"
        clip: true

        PosterArt {
            anchors.fill: parent
            visible: !poster.ready
        }
        RoundedImage {
            id: poster

            anchors.fill: parent
            radius: root.cornerRadius
            decodeWidth: 400
            url: root.posterUrl
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 130
            radius: root.cornerRadius
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.6; color: Qt.rgba(0, 0, 0, 0.7) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.92) }
            }
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            spacing: 3

            Text {
                width: parent.width
                text: root.movie ? (root.movie.title || "") : ""
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
            }
            Text {
                width: parent.width
                text: root.yearGenre
                color: "#A1A1AA"
                font.family: Theme.persianFamily
                font.pixelSize: 11
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.opened()
        }
        Rectangle {
            objectName: "browseCardBadge"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 10
            height: 24
            width: badgeRow.implicitWidth + 16
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.6)

            Row {
                id: badgeRow

                anchors.centerIn: parent
                spacing: 4

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.badgeText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 11
                }
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: root.badgeGlyph
                    size: 11
                    color: "#FBBF24"
                }
            }
        }
        Rectangle {
            objectName: "browseCardHeart"
            visible: root.showHeart
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 10
            width: 32
            height: 32
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.55)

            KitIcon {
                anchors.centerIn: parent
                glyph: 59809
                size: 14
                color: "#FF453A"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.heartTapped()
            }
        }
    }
}
