import QtQuick
import Nivra

// A skeleton rectangle (0xFF1A1A1A) with rounded corners.
SkeletonShape {
    property real boxRadius: 4

    radius: boxRadius
}
