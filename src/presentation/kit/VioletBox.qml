import QtQuick
import Nivra

// A rounded box filled with the kit's violet gradient.
GradientBox {
    colors: [Theme.accentLight, Theme.accent, Theme.accentDeep]
    stops: [0, 0.45, 1]
    start: Qt.point(-0.87, -0.5)
    end: Qt.point(0.87, 0.5)
}
