import QtQuick
import Nivra

// The small circular loading indicator of the splash and of a player while it loads: an accent
// arc turning on a faint track.
Item {
    id: spinner

    property color accent: Theme.accent
    readonly property real strokeWidth: 2

    implicitWidth: 22
    implicitHeight: 22

    Canvas {
        id: canvas

        anchors.fill: parent
        onPaint: {
            const ctx = canvas.getContext("2d");
            const r = Math.min(canvas.width, canvas.height) / 2 - 2;
            ctx.reset();
            ctx.lineWidth = spinner.strokeWidth;
            ctx.lineCap = "round";
            ctx.strokeStyle = Qt.rgba(spinner.accent.r, spinner.accent.g, spinner.accent.b, 0.15);
            ctx.beginPath();
            ctx.arc(canvas.width / 2, canvas.height / 2, r, 0, 2 * Math.PI);
            ctx.stroke();
            ctx.strokeStyle = spinner.accent;
            ctx.beginPath();
            ctx.arc(canvas.width / 2, canvas.height / 2, r, 0, Math.PI / 2);
            ctx.stroke();
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
