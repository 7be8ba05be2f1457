import QtQuick
import Nivra

// A title's poster card: rounded, shadowed, with the generated art while it loads, when it
// fails and when the title has none.
Item {
    id: root

    property string url: ""
    property real cornerRadius: 16
    property color edgeColor: Qt.rgba(1, 1, 1, 0.08)
    property real edgeWidth: 0.5
    property string score: ""

    implicitWidth: 260
    implicitHeight: 390

    KitShadow {
        target: face
        radius: root.cornerRadius
        blur: 36
        offsetY: 16
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    Rectangle {
        id: face

        anchors.fill: parent
        radius: root.cornerRadius
        gradient: Gradient {
            GradientStop { position: 0; color: "#141414" }
            GradientStop { position: 1; color: "#0A0A0A" }
        }
    }
    PosterArt {
        anchors.fill: parent
        visible: root.url.length === 0 || !image.ready
    }
    RoundedImage {
        id: image

        objectName: "titlePosterImage"
        anchors.fill: parent
        url: root.url
        decodeWidth: 560
        radius: root.cornerRadius
        visible: root.url.length > 0
    }
    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: root.edgeWidth
        border.color: root.edgeColor
    }
    ImdbBadge {
        visible: root.score.length > 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        score: root.score
    }
}
