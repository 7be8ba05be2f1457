import QtQuick
import Nivra

// A reel's progress along the card's bottom edge: a thin track, the played part and, while
// dragged, a thumb. Taps and horizontal drags seek; the card's state does the arithmetic.
Item {
    id: root

    property real fraction: 0
    readonly property bool dragging: drag.pressed

    signal seekAt(real x, real barWidth)

    Rectangle {
        id: track

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.dragging ? 5 : 3
        color: "#40FFFFFF"

        Rectangle {
            objectName: "reelProgressPlayed"
            width: track.width * Math.max(0, Math.min(1, root.fraction))
            height: parent.height
            color: Theme.accentLight
        }
    }
    Rectangle {
        objectName: "reelProgressThumb"
        visible: root.dragging
        width: 12
        height: 12
        radius: 6
        color: "white"
        anchors.verticalCenter: track.verticalCenter
        x: Math.max(0, Math.min(root.width - width, track.width * root.fraction - width / 2))
    }
    MouseArea {
        id: drag

        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => root.seekAt(mouse.x, root.width)
        onPositionChanged: (mouse) => {
            if (pressed)
                root.seekAt(mouse.x, root.width);
        }
    }
}
