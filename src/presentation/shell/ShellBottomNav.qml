pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The narrow layout's bottom bar: four equal slots (profile, reels, playroom, home from left to
// right, whatever the text direction), a gap, then the round search button.
Item {
    id: bar

    property var items: []
    // The tab of each slot, left to right.
    property var slotTabs: [3, 2, 1, 0]
    property int currentIndex: 0
    property Item backdrop: null
    // Under a dialog drawn inside a screen: the bar darkens as that dialog's barrier darkens
    // the screen, and takes no tap.
    property bool dimmed: false
    property color dimColor: Qt.rgba(0, 0, 0, 0.55)
    // The frosted bodies at rest, and the chip under the selected slot or search button.
    readonly property color restingFill: Qt.rgba(0x1A / 255, 0x1A / 255, 0x1A / 255, 0.72)
    readonly property color selectedFill: Qt.rgba(0x20 / 255, 0x20 / 255, 0x20 / 255, 0.85)

    signal chosen(int tab)

    implicitHeight: 56
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    ShellFrostedPill {
        id: slots

        objectName: "bottomNavSlots"
        x: 0
        width: Math.max(0, bar.width - 12 - 56)
        height: 56
        backdrop: bar.backdrop
        fill: bar.restingFill

        Row {
            anchors.fill: parent

            Repeater {
                model: bar.slotTabs

                ShellNavSlot {
                    required property int index
                    required property int modelData
                    readonly property var navItem: bar.items.length > modelData ? bar.items[modelData] : null

                    objectName: "bottomNavSlot" + index
                    width: slots.width / 4
                    height: slots.height
                    tab: modelData
                    glyph: navItem ? navItem.glyph : 0
                    asset: navItem ? navItem.asset : ""
                    selected: bar.currentIndex === tab
                    chipFill: bar.selectedFill
                    onChosen: (tab) => bar.chosen(tab)
                }
            }
        }
    }
    ShellFrostedPill {
        id: fab

        objectName: "searchFab"
        x: slots.width + 12
        width: 56
        height: 56
        backdrop: bar.backdrop
        fill: bar.currentIndex === 4 ? bar.selectedFill
                                     : bar.restingFill

        KitIcon {
            anchors.centerIn: parent
            glyph: 0xF015
            solid: bar.currentIndex === 4
            size: Theme.iconSize
            color: bar.currentIndex === 4 ? Theme.primary : Theme.textSecondary
        }
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: bar.chosen(4)
        }
    }
    Rectangle {
        objectName: "bottomNavDim"
        x: slots.x
        width: slots.width
        height: slots.height
        radius: height / 2
        color: bar.dimColor
        visible: bar.dimmed
    }
    Rectangle {
        x: fab.x
        width: fab.width
        height: fab.height
        radius: height / 2
        color: bar.dimColor
        visible: bar.dimmed
    }
}
