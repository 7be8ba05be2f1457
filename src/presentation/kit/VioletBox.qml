import QtQuick
import Nivra

// A rounded box filled with the kit's violet gradient.
GradientBox {
    colors: ["#C4B0FD", "#A78BFA", "#7C3AED"]
    stops: [0, 0.45, 1]
    start: Qt.point(-0.87, -0.5)
    end: Qt.point(0.87, 0.5)
}
