import QtQuick
import Nivra

// The violet ring of a pull to refresh over a scrolling view (a KitPullFlickable's column, a
// grid): it comes down with the pull, up to the distance that asks for a reload, turning as it
// goes; while `refreshing` holds it stays below the top bar and spins.
Rectangle {
    id: ring

    property Flickable flick: null
    property bool refreshing: false
    // Where the ring waits while refreshing, from the view's top: below the floating top bar.
    property real restY: 84
    // How far a pull goes before it asks for a reload.
    readonly property real pullDistance: 70
    readonly property real pulled: ring.flick ? ring.flick.originY - ring.flick.topMargin - ring.flick.contentY : 0

    objectName: "pullIndicator"
    parent: ring.flick
    x: ring.flick ? (ring.flick.width - ring.width) / 2 : 0
    y: ring.refreshing && ring.pulled <= 4 ? ring.restY : Math.min(ring.pulled, ring.pullDistance) + 10
    width: 34
    height: 34
    radius: 17
    visible: ring.pulled > 4 || ring.refreshing
    color: "#1A1A20"
    z: 2

    Item {
        anchors.fill: parent
        rotation: ring.pulled * 4

        KitIcon {
            anchors.centerIn: parent
            glyph: 57488
            size: 15
            color: Theme.primary

            RotationAnimation on rotation {
                running: ring.refreshing && ring.visible
                loops: Animation.Infinite
                from: 0
                to: 360
                duration: 900
            }
        }
    }
}
