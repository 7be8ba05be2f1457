import QtQuick
import Nivra

// One slot of the narrow bar: the icon alone; the selected one sits on a dark chip that fades in.
Item {
    id: slot

    property int tab: 0
    property int glyph: 0
    property string asset: ""
    property bool selected: false
    // Given by the bar, which holds its palette.
    property color chipFill

    signal chosen(int tab)

    Rectangle {
        objectName: "slotChip"
        anchors.centerIn: parent
        width: Math.min(parent.width - 8, 56)
        height: 40
        radius: 20
        color: slot.chipFill
        opacity: slot.selected ? 1 : 0

        Behavior on opacity { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
    }
    ShellNavIcon {
        anchors.centerIn: parent
        glyph: slot.glyph
        asset: slot.asset
        solid: slot.selected
        size: 24
        color: slot.selected ? Theme.primary : Theme.textSecondary
    }
    // Taken for itself on press, so that the press does not also reach what lies under the bar.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: slot.chosen(slot.tab)
    }
}
