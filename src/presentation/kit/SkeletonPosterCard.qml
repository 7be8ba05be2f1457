import QtQuick
import Nivra

// A poster card placeholder. In a grid cell (`inCell`, offered width below 1000) it fills the
// cell: a box r24, gap 8, a caption bar 0.4 of the width x 10. Otherwise it is w x h r24, gap
// 10, a bar 0.4 w x 11, with 14 px of space on its right.
SkeletonBase {
    id: root

    property real cardWidth: 140
    property real cardHeight: 210
    property bool inCell: false
    property real cellWidth: 0
    property real cellHeight: 0
    readonly property bool filling: root.inCell && root.cellWidth < 1000
    readonly property real faceWidth: root.filling ? root.cellWidth : root.cardWidth
    readonly property real captionWidth: 0.4 * root.faceWidth

    implicitWidth: root.filling ? root.cellWidth : root.cardWidth + 14
    implicitHeight: root.filling ? root.cellHeight : root.cardHeight + 10 + 11
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    SkeletonBox {
        objectName: "skeletonFace"
        x: 0
        width: root.faceWidth
        height: root.filling ? root.cellHeight - 8 - 10 : root.cardHeight
        boxRadius: Theme.cardRadius
    }
    SkeletonBox {
        objectName: "skeletonCaption"
        x: root.faceWidth - width
        y: root.filling ? root.cellHeight - 10 : root.cardHeight + 10
        width: root.captionWidth
        height: root.filling ? 10 : 11
        boxRadius: 4
    }
}
