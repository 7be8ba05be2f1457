import QtQuick
import Nivra

// The soft shadow of `target` (a sibling placed above it). Blur values are blur radii, mapped
// to a Gaussian once for the whole kit (ShadowBox).
ShadowBox {
    id: root

    property Item target

    x: (root.target ? root.target.x : 0) - root.extent + root.offsetX
    y: (root.target ? root.target.y : 0) - root.extent + root.offsetY
    width: (root.target ? root.target.width : 0) + 2 * root.extent
    height: (root.target ? root.target.height : 0) + 2 * root.extent
    scale: root.target ? root.target.scale : 1
}
