import QtQuick

// The painted backdrop of a title without any picture: a dark vertical gradient with two soft
// glows and six faint diagonal lines.
Rectangle {
    id: root

    gradient: Gradient {
        GradientStop { position: 0; color: "#323232" }
        GradientStop { position: 0.5; color: "#1A1A1A" }
        GradientStop { position: 1; color: "#0E0E0E" }
    }

    Canvas {
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            const w = width;
            const h = height;
            ctx.reset();
            const glow = (cx, cy, r, alpha) => {
                const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, r);
                g.addColorStop(0, Qt.rgba(1, 1, 1, alpha));
                g.addColorStop(1, Qt.rgba(1, 1, 1, 0));
                ctx.fillStyle = g;
                ctx.beginPath();
                ctx.arc(cx, cy, r, 0, 2 * Math.PI);
                ctx.fill();
            };
            glow(0.75 * w, 0.2 * h, 0.55 * w, 0.14);
            glow(0.15 * w, 0.85 * h, 0.4 * w, 0.06);
            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.04);
            ctx.lineWidth = 1;
            for (let i = 0; i < 6; ++i) {
                ctx.beginPath();
                ctx.moveTo(0, 0.3 * h + 28 * i);
                ctx.lineTo(w, 0.3 * h + 28 * i - 80);
                ctx.stroke();
            }
        }
    }
}
