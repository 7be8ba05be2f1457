pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Nivra

// The floating back button of the settings page: a frosted dark circle with the back glyph.
Item {
    id: root

    // The item the button floats over, blurred behind it.
    property Item backdrop: null

    signal tapped()

    width: 40
    height: 40
    LayoutMirroring.enabled: false

    Item {
        anchors.fill: parent
        visible: root.backdrop !== null
        layer.enabled: visible
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: root.width
                height: root.height
                radius: width / 2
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
            radius: 36
            samples: 73
            deviation: 18
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.72)
        border.width: 0.5
        border.color: Theme.hairline
    }
    KitIcon {
        anchors.centerIn: parent
        glyph: 57487
        size: 19
        color: Theme.primary
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
