import QtQuick
import Nivra

// Paints the skeleton shapes inside it with the moving highlight: a gradient (base 0xFF1A1A1A,
// highlight 0xFF202020 in the middle) from the top-left corner towards the middle of the right
// edge, sliding across from left to right once every 900 ms while shown.
SkeletonSweep {
    id: root

    readonly property int period: Kit.sweepPeriodMs()

    implicitWidth: childrenRect.x + childrenRect.width
    implicitHeight: childrenRect.y + childrenRect.height

    NumberAnimation on phase {
        objectName: "skeletonSweep"
        from: 0
        to: 1
        duration: root.period
        loops: Animation.Infinite
        running: root.visible
    }
}
