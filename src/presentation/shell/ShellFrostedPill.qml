pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Nivra

// The translucent dark body of the narrow bar and its search button: fully rounded, over a
// blur of what lies behind (where a GPU draws: see AppBarIconButton).
Item {
    id: root

    property Item backdrop: null
    // Given by the bar, which holds its palette.
    property color fill

    Item {
        anchors.fill: parent
        visible: root.backdrop !== null && !RenderProfile.softwareRendering
        layer.enabled: visible
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: root.width
                height: root.height
                radius: root.height / 2
            }
        }

        ShaderEffectSource {
            id: behind

            anchors.fill: parent
            visible: false
            sourceItem: root.backdrop
            sourceRect: {
                if (!root.backdrop)
                    return Qt.rect(0, 0, 0, 0);
                const p = root.mapToItem(root.backdrop, 0, 0);
                return Qt.rect(p.x, p.y, root.width, root.height);
            }
        }
        GaussianBlur {
            anchors.fill: parent
            source: behind
            radius: 48
            samples: 97
            deviation: 24
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.fill
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)
    }
}
