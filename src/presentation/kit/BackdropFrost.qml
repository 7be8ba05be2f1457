pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Nivra

// A live blur of what lies behind this item in `backdrop`, cut to a rounded outline: the frost
// under the translucent bars and buttons that float over a page. Built only in a window known to
// draw with a GPU (RenderProfile.liveEffects). The software scene graph has no shader effects, and
// a software OpenGL rasteriser would pay for the blur on the processor at every frame of what
// moves under it: both show the veil above the frost alone. Nothing of the blur is made there at
// all, since its shader builder opens an OpenGL context of its own, which would load an OpenGL
// driver into a process that draws without one.
Item {
    id: root

    property Item backdrop: null
    // False hides the frost (and drops the blur) while the owner shows something else.
    property bool wanted: true
    property real cornerRadius: 0
    // The Gaussian's sigma as drawn, in item pixels.
    property real deviation: 12
    // How far around the item the backdrop is read (3 sigma), so that its edge blurs with what
    // lies beside it; 0 reads only what lies under the item.
    property int reach: 0
    // Blurs at half resolution and draws at twice the size: a blur this wide looks the same, for
    // a quarter of the pixels read behind and an eighth of the blur's work.
    property bool halfResolution: false

    // Whether the blur is made (a test reads it).
    readonly property bool built: loader.item !== null

    visible: loader.active

    // Loaded from its file: a component of this file would be bound to it, which a Loader of
    // this Qt cannot make.
    Loader {
        id: loader

        anchors.fill: parent
        active: root.wanted && root.backdrop !== null && root.RenderProfile.liveEffects
        source: Qt.resolvedUrl("BackdropFrostBody.qml")
        layer.enabled: loader.active
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: root.width
                height: root.height
                radius: root.cornerRadius
            }
        }
    }
    Binding {
        target: loader.item
        property: "backdrop"
        value: root.backdrop
    }
    Binding {
        target: loader.item
        property: "deviation"
        value: root.deviation
    }
    Binding {
        target: loader.item
        property: "reach"
        value: root.reach
    }
    Binding {
        target: loader.item
        property: "halfResolution"
        value: root.halfResolution
    }
}
