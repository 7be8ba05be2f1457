import QtQuick
import Nivra

// One tile of the public profile's reel and watched grids: the picture (a reel without one
// shows its video's first frame; anything else a placeholder glyph), the title on a darkening strip along the bottom and, when there is one, a thin
// progress bar. Lifts on hover.
HoverLift {
    id: root

    property string imageUrl: ""
    property string title: ""
    // A reel's video, drawn from its first frame when the reel has no picture.
    property string videoUrl: ""
    // Below 0: no progress bar.
    property real progress: -1

    signal tapped()

    liftScale: 1.025
    lift: 0.018
    shadowRadius: 14

    Rectangle {
        width: root.width
        height: root.height
        radius: 14
        color: Theme.surface
        clip: true

        KitIcon {
            anchors.centerIn: parent
            glyph: 59347
            size: 26
            color: Theme.textMuted
            visible: picture.status !== Image.Ready && !firstFrame.visible
        }
        ReelFirstFrameCover {
            id: firstFrame

            objectName: "publicProfileTileFirstFrame"
            anchors.fill: parent
            radius: 14
            visible: root.imageUrl.length === 0 && root.videoUrl.length > 0
            url: visible ? root.videoUrl : ""
        }
        KitImage {
            id: picture

            objectName: "publicProfileTileImage"
            anchors.fill: parent
            url: root.imageUrl
            decodeWidth: 300
            visible: root.imageUrl.length > 0
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 44
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.85) }
            }
            Text {
                objectName: "publicProfileTileTitle"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                anchors.bottomMargin: root.progress > 0 ? 10 : 7
                horizontalAlignment: Text.AlignHCenter
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        Rectangle {
            objectName: "publicProfileTileProgress"
            visible: root.progress > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 6
            height: 3
            radius: 1.5
            color: Qt.rgba(1, 1, 1, 0.25)

            Rectangle {
                anchors.right: parent.right
                width: parent.width * Math.max(0, Math.min(1, root.progress))
                height: parent.height
                radius: parent.radius
                color: Theme.primary
            }
        }
        TapHandler {
            onTapped: root.tapped()
        }
    }
}
