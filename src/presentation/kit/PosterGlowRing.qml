import QtQuick
import Nivra

// A poster framed by a thin glass ring lit from inside by a slowly circling glow of the
// poster's own colour. Only the glow repaints as it turns; frame, content and frost stay.
Item {
    id: ring

    property real ringWidth: 6
    property real radius: 16
    property string imageUrl: ""
    // Where in its 14 s turn the glow starts (0..1).
    property real startPhase: 0
    property color shadowColor: Qt.rgba(0, 0, 0, 0.35)
    property real shadowOffsetY: 8
    property real shadowBlur: 18
    default property alias content: inset.data
    readonly property alias glowColor: ringState.glowColor
    readonly property alias phase: glow.phase

    PosterGlowRingState {
        id: ringState

        imageUrl: ring.imageUrl
    }

    KitShadow {
        objectName: "ringShadow"
        target: frame
        radius: ring.radius
        blur: ring.shadowBlur
        color: ring.shadowColor
        offsetY: ring.shadowOffsetY
    }

    Item {
        id: frame

        anchors.fill: parent

        RingGlow {
            id: glow

            objectName: "ringGlow"
            property real turn: Math.max(0, Math.min(1, ring.startPhase))

            anchors.fill: parent
            // The glow stays inside the frame's rounded outline.
            radius: ring.radius
            color: ringState.glowColor
            phase: glow.turn - Math.floor(glow.turn)

            NumberAnimation on turn {
                // Started once from the clamped start phase: a later start phase does not move it.
                from: Math.max(0, Math.min(1, ring.startPhase))
                to: Math.max(0, Math.min(1, ring.startPhase)) + 1
                duration: 14000
                loops: Animation.Infinite
                // Without a GPU the glow holds still: each step of its endless turn would draw a
                // frame on the processor for a page left at rest.
                running: ring.visible && !ring.RenderProfile.softwareRendering
            }
        }

        Item {
            id: inset

            anchors.fill: parent
            anchors.margins: ring.ringWidth
        }

        GlassFrost {
            objectName: "glassFrost"
            anchors.fill: parent
            ringWidth: ring.ringWidth
            radius: ring.radius
        }
    }
}
