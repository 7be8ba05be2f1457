pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The public profile's three tabs in one rounded bar, playlists at the right; the indicator
// under the selected tab slides to it.
Rectangle {
    id: root

    property int selected: 0
    readonly property var tabs: [
        { label: "پلی‌لیست‌ها", glyph: 59447 },
        { label: "ریلزها", glyph: 61035 },
        { label: "تماشا شده", glyph: 58479 }
    ]
    readonly property real tabWidth: root.width / 3

    signal select(int index)

    radius: 18
    color: Theme.darkBox
    border.color: Theme.border

    Rectangle {
        objectName: "publicProfileTabIndicator"
        width: root.tabWidth - 24
        height: 3
        radius: 1.5
        y: root.height - 7
        x: root.width - (root.selected + 1) * root.tabWidth + 12
        color: Theme.primary
        Behavior on x { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    }
    Repeater {
        model: 3

        delegate: Item {
            id: tab

            required property int index
            readonly property bool isSelected: root.selected === tab.index
            readonly property color tint: tab.isSelected ? "white" : "#8A8A8A"

            objectName: "publicProfileTab" + tab.index
            x: root.width - (tab.index + 1) * root.tabWidth
            width: root.tabWidth
            height: root.height

            Row {
                anchors.centerIn: parent
                layoutDirection: Qt.RightToLeft
                spacing: 6

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: root.tabs[tab.index].glyph
                    size: 15
                    color: tab.tint
                    Behavior on color { ColorAnimation { duration: 260 } }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.tabs[tab.index].label
                    textFormat: Text.PlainText
                    color: tab.tint
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    Behavior on color { ColorAnimation { duration: 260 } }
                }
            }
            TapHandler {
                onTapped: root.select(tab.index)
            }
        }
    }
}
