import QtQuick
import Nivra

// The subtitle over the video: centred in a band 80 px from the sides, its bottom the user's
// offset above the video's bottom (40 px higher while the controls show).
Item {
    id: root

    required property SubtitleState subtitles
    property bool controlsVisible: false

    property real bottomDistance: root.subtitles.bottomOffset + (root.controlsVisible ? 40 : 0)
    Behavior on bottomDistance {
        NumberAnimation {
            duration: 160
            easing.type: Easing.OutCubic
        }
    }

    SubtitleBox {
        objectName: "subtitleBox"
        subtitles: root.subtitles
        visible: root.subtitles.showing
        text: root.subtitles.text
        maxWidth: root.width - 160
        width: implicitWidth
        height: implicitHeight
        x: (root.width - width) / 2
        y: root.height - root.bottomDistance - height
    }
}
