import QtQuick
import Nivra

// The violet ring a pull to refresh shows above a playlist screen's scrolling content.
Rectangle {
    id: ring

    property Flickable flick: null
    readonly property real pulled: ring.flick ? ring.flick.originY - ring.flick.topMargin - ring.flick.contentY : 0

    objectName: "pullIndicator"
    parent: ring.flick
    x: ring.flick ? (ring.flick.width - ring.width) / 2 : 0
    y: Math.min(ring.pulled, 70) + 10
    width: 34
    height: 34
    radius: 17
    visible: ring.pulled > 4
    color: "#1A1A20"
    z: 2

    KitIcon {
        anchors.centerIn: parent
        glyph: 57488
        size: 15
        color: Theme.primary
        rotation: ring.pulled * 4
    }
}
