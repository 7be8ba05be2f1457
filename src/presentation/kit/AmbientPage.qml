import QtQuick
import Nivra

// A full screen over the drifting pictogram field: the decor below, the screen's content above.
Item {
    id: page

    property real intensity: 0.8
    property var zones: ["topRight", "bottomLeft"]
    property bool isStatic: false
    default property alias content: contentLayer.data

    clip: true

    AmbientDecor {
        objectName: "ambientDecor"
        anchors.fill: parent
        intensity: page.intensity
        zones: page.zones
        isStatic: page.isStatic
    }

    Item {
        id: contentLayer

        anchors.fill: parent
    }
}
