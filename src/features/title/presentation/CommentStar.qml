import QtQuick
import Nivra

// One star of a rating row: empty, half (its right half lit) or full; a tap on its right half
// asks for a half star, on its left half for a full one.
Item {
    id: root

    property int index: 0
    property int value: 0
    property bool interactive: true
    readonly property bool full: root.value >= 2 * (root.index + 1)
    readonly property bool half: !root.full && root.value >= 2 * root.index + 1

    signal tapped(bool rightHalf)

    objectName: "commentStar_" + root.index
    implicitWidth: 30
    implicitHeight: 26
    scale: root.full || root.half ? 1.05 : 1.0

    Behavior on scale {
        NumberAnimation {
            duration: 180
            easing.type: Easing.OutCubic
        }
    }
    KitIcon {
        x: 2
        width: 26
        height: 26
        glyph: 0xF1A9
        solid: true
        size: 24
        color: "#444444"
    }
    KitIcon {
        x: 2
        width: 26
        height: 26
        visible: root.full
        glyph: 0xF1A9
        solid: true
        size: 24
        color: "#C4B0FD"
    }
    Item {
        x: 2 + 13
        width: 13
        height: 26
        clip: true
        visible: root.half

        KitIcon {
            x: -13
            width: 26
            height: 26
            glyph: 0xF1A9
            solid: true
            size: 24
            color: "#C4B0FD"
        }
    }
    TapHandler {
        enabled: root.interactive
        onTapped: eventPoint => root.tapped(eventPoint.position.x >= root.width / 2)
    }
}
