import QtQuick
import Qt5Compat.GraphicalEffects
import Nivra

// The blur of a BackdropFrost, which loads it only where a GPU draws and sets these.
Item {
    id: body

    property Item backdrop: null
    property real deviation: 12
    property int reach: 0
    property bool halfResolution: false
    readonly property real scaleDown: body.halfResolution ? 2 : 1
    readonly property real sigma: body.deviation / body.scaleDown

    ShaderEffectSource {
        id: behind

        x: -body.reach
        y: -body.reach
        width: body.width + 2 * body.reach
        height: body.height + 2 * body.reach
        textureSize.width: Math.ceil(behind.width / body.scaleDown)
        textureSize.height: Math.ceil(behind.height / body.scaleDown)
        visible: false
        sourceItem: body.backdrop
        sourceRect: {
            const backdrop = body.backdrop;
            if (!backdrop)
                return Qt.rect(0, 0, 0, 0);
            const p = body.mapToItem(backdrop, 0, 0);
            return Qt.rect(p.x - body.reach, p.y - body.reach, behind.width, behind.height);
        }
    }
    GaussianBlur {
        x: behind.x
        y: behind.y
        width: behind.width / body.scaleDown
        height: behind.height / body.scaleDown
        scale: body.scaleDown
        transformOrigin: Item.TopLeft
        cached: body.scaleDown > 1
        source: behind
        radius: Math.ceil(body.sigma * (body.scaleDown > 1 ? 3 : 2))
        samples: 2 * Math.ceil(body.sigma * (body.scaleDown > 1 ? 3 : 2)) + 1
        deviation: body.sigma
    }
}
