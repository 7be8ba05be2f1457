import QtQuick
import Nivra

// One title of the result grid: the poster over the dark fill (a placeholder glyph without
// one), a shade and the two titles at the bottom, the edge guard, and the hover lift.
Item {
    id: root

    property string title: ""
    property string persianTitle: ""
    property string posterUrl: ""

    signal tapped()

    HoverLift {
        anchors.fill: parent
        liftScale: 1.025
        lift: 0.018
        shadowRadius: 12

        Rectangle {
            id: tile

            width: root.width
            height: root.height
            radius: 12
            color: "#141414"
            clip: true

            KitImage {
                id: poster

                anchors.fill: parent
                url: root.posterUrl
                decodeWidth: 200
                visible: root.posterUrl.length > 0
            }
            KitIcon {
                objectName: "searchCardPlaceholder"
                anchors.centerIn: parent
                glyph: 59347
                size: 32
                color: "#5A5A5A"
                visible: root.posterUrl.length === 0 || poster.status === Image.Error
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: Math.min(96, parent.height)
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.55; color: Qt.rgba(0, 0, 0, 0.78) }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.95) }
                }
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                anchors.bottomMargin: 8
                spacing: 2

                Text {
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: "white"
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.8)
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                    font.weight: 800
                }
                Text {
                    width: parent.width
                    visible: root.persianTitle.length > 0
                    text: root.persianTitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    color: Qt.rgba(1, 1, 1, 0.78)
                    font.family: Theme.persianFamily
                    font.pixelSize: 10
                    font.weight: 600
                }
            }
            PosterEdgeGuard {
                anchors.fill: parent
                frameRadius: 12
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
