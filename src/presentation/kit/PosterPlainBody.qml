import QtQuick
import Nivra

// The plain poster card body: the face, an 8 px gap and the meta line. With a bounded height
// (`fillHeight` >= 0) the face takes what the gap and the meta line leave.
Item {
    id: root

    property var movie: ({})
    property real cardWidth: 140
    property real cardHeight: 210
    property real marginLeft: 0
    property real marginRight: 0
    property real fillHeight: -1
    readonly property real faceHeight: root.fillHeight >= 0 ? Math.max(0, root.fillHeight - 8 - meta.implicitHeight) : root.cardHeight

    implicitWidth: root.cardWidth + root.marginLeft + root.marginRight
    implicitHeight: root.faceHeight + 8 + meta.implicitHeight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    PosterFace {
        id: face

        objectName: "posterFace"
        x: root.marginLeft
        width: root.cardWidth
        height: root.faceHeight
        movie: root.movie
        showBadge: true
    }
    PosterMetaLine {
        id: meta

        x: root.marginLeft
        y: face.height + 8
        width: root.cardWidth
        movie: root.movie
    }
}
