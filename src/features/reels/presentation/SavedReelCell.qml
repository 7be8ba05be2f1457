import QtQuick
import Nivra

// One saved reel in the grid: its cover (a dark box while it loads), the first frame of its
// video when the cover is missing or fails, else a dark box with a play icon; a shade along the
// bottom with the views, and a round play badge in the middle. Lifts on hover.
HoverLift {
    id: root

    property string coverUrl: ""
    property string videoUrl: ""
    property string viewsText: ""
    readonly property bool coverFailed: cover.status === Image.Error

    signal tapped()

    liftScale: 1.025
    lift: 0.018
    shadowRadius: 8

    Rectangle {
        width: root.width
        height: root.height
        radius: 8
        color: Theme.darkBox
        clip: true

        KitIcon {
            objectName: "savedReelPlaceholder"
            anchors.centerIn: parent
            visible: root.videoUrl.length === 0 && (root.coverUrl.length === 0 || root.coverFailed)
            glyphName: "play"
            solid: true
            size: 22
            color: Theme.textMuted
        }
        ReelFirstFrameCover {
            objectName: "savedReelFirstFrame"
            anchors.fill: parent
            radius: 8
            visible: root.videoUrl.length > 0 && (root.coverUrl.length === 0 || root.coverFailed)
            url: visible ? root.videoUrl : ""
        }
        KitImage {
            id: cover

            objectName: "savedReelCover"
            anchors.fill: parent
            url: root.coverUrl
            decodeWidth: 300
            visible: root.coverUrl.length > 0 && !root.coverFailed
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 70
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.85) }
            }
        }
        Row {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 6
            spacing: 4
            LayoutMirroring.enabled: false

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyphName: "play"
                solid: true
                size: 10
                color: "#E6FFFFFF"
            }
            Text {
                objectName: "savedReelViews"
                anchors.verticalCenter: parent.verticalCenter
                text: root.viewsText
                textFormat: Text.PlainText
                color: "#E6FFFFFF"
                font.family: Theme.persianFamily
                font.pixelSize: 11
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 38
            height: 38
            radius: 19
            color: Qt.rgba(0, 0, 0, 0.4)

            KitIcon {
                anchors.centerIn: parent
                glyphName: "play"
                solid: true
                size: 16
                color: "white"
            }
        }
    }

    TapHandler {
        onTapped: root.tapped()
    }
}
