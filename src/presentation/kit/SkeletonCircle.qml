import QtQuick
import Nivra

// A skeleton disc.
SkeletonShape {
    property real diameter: 42

    width: diameter
    height: diameter
    radius: diameter / 2
}
