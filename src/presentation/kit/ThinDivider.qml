import QtQuick
import Nivra

// A full-width hairline.
Rectangle {
    implicitHeight: 0.5
    height: 0.5
    color: Theme.divider
}
