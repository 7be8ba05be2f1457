import QtQuick
import QtQuick.Controls
import Nivra

// The first frame of a reel's video, for a tile without a thumbnail: black with a small
// spinner until the frame is ready.
Item {
    id: root

    property string url: ""
    // The tile's corner radius: the frame stays inside it.
    property real radius: 0
    readonly property bool ready: frame.ready

    clip: true

    ReelCoverFrame {
        id: frame
        objectName: "reelCoverFrame"
        anchors.fill: parent
        url: root.url
        radius: root.radius
    }

    BusyIndicator {
        objectName: "reelCoverSpinner"
        anchors.centerIn: parent
        width: 22
        height: 22
        visible: !frame.ready
        running: visible
        palette.dark: "#66FFFFFF"
    }
}
