import QtQuick
import Nivra

// Lifts, grows and gently sways its content while a mouse pointer hovers it, with a deepening
// shadow; settles back when the pointer leaves. Taps belong to the content.
Item {
    id: root

    default property alias content: holder.data
    property bool liftEnabled: true
    property real liftScale: 1.025
    property real lift: 0.018
    property real shadowRadius: Theme.cardRadius
    property bool hovered: false
    // The lift animation's value (0..1) and the sway phase (0..1).
    property real v: 0
    property real bob: 0
    readonly property real p: Kit.liftProgress(root.v, root.hovered && root.liftEnabled)
    readonly property var frame: Kit.liftFrame(root.p, root.bob, root.liftScale, root.lift)

    function rise() {
        riseAnim.stop();
        riseAnim.to = 1;
        riseAnim.duration = Math.max(1, (1 - root.v) * 500);
        riseAnim.start();
        root.startBob();
    }
    function fall() {
        riseAnim.stop();
        riseAnim.to = 0;
        riseAnim.duration = Math.max(1, root.v * 360);
        riseAnim.start();
    }
    function startBob() {
        // Without a GPU the card rises and stays: the sway loops for as long as the pointer
        // rests on it, each of its steps a frame drawn on the processor.
        if (root.RenderProfile.softwareRendering)
            return;
        if (bobAnim.paused)
            bobAnim.resume();
        else if (!bobAnim.running)
            bobAnim.start();
    }
    function pointerEntered() {
        if (root.hovered || !root.liftEnabled)
            return;
        root.hovered = true;
        root.rise();
    }
    function pointerExited() {
        if (!root.hovered)
            return;
        root.hovered = false;
        root.fall();
    }

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    onLiftEnabledChanged: {
        if (!root.liftEnabled && root.hovered) {
            root.hovered = false;
            root.fall();
        }
    }

    NumberAnimation {
        id: riseAnim

        target: root
        property: "v"
        onFinished: {
            if (root.v >= 1 && root.hovered)
                root.startBob();
            if (root.v <= 0 && bobAnim.running)
                bobAnim.pause();
        }
    }
    NumberAnimation {
        id: bobAnim

        target: root
        property: "bob"
        from: 0
        to: 1
        duration: 3400
        loops: Animation.Infinite
    }
    HoverHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
        cursorShape: root.liftEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onHoveredChanged: hovered ? root.pointerEntered() : root.pointerExited()
    }
    Item {
        id: mover

        width: root.width
        height: root.height
        transform: [
            Scale {
                origin.x: mover.width / 2
                origin.y: mover.height / 2
                xScale: root.frame.scale
                yScale: root.frame.scale
            },
            Translate {
                x: root.frame.dx
                y: root.frame.dy
            }
        ]

        KitShadow {
            objectName: "liftShadow"
            target: holder
            radius: root.shadowRadius
            blur: root.frame.shadowBlur
            offsetY: root.frame.shadowOffsetY
            color: Qt.rgba(0, 0, 0, root.frame.shadowOpacity)
        }
        Item {
            id: holder

            width: root.width
            height: root.height
        }
    }
}
