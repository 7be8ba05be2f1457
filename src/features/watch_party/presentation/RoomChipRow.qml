pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// A horizontally scrolling row of choice chips, the chosen one filled violet.
Flickable {
    id: root

    property var labels: []
    property int selected: 0
    property string namePrefix: "chip"

    signal chosen(int index)

    implicitHeight: 38
    contentWidth: chipRow.width
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    contentX: Math.max(0, contentWidth - width)

    Row {
        id: chipRow

        x: Math.max(0, root.width - width)
        height: root.height
        layoutDirection: Qt.RightToLeft
        spacing: 8

        Repeater {
            model: root.labels

            Rectangle {
                id: chip

                required property string modelData
                required property int index

                objectName: root.namePrefix + chip.index
                y: (chipRow.height - chip.height) / 2
                width: label.implicitWidth + 28
                height: 34
                radius: 17
                color: chip.index === root.selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.07)

                Text {
                    id: label

                    anchors.centerIn: parent
                    text: chip.modelData
                    textFormat: Text.PlainText
                    color: chip.index === root.selected ? "black" : "#C8C8D0"
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                TapHandler {
                    cursorShape: Qt.PointingHandCursor
                    onTapped: root.chosen(chip.index)
                }
            }
        }
    }
}
