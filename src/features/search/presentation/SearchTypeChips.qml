pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The four type chips; the selected one on the violet gradient. They filter the shown
// titles without searching again. Scaled down when the row does not fit.
Item {
    id: root

    property int selected: 0

    signal chosen(int filter)

    implicitHeight: 38

    Row {
        id: chips

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        layoutDirection: Qt.RightToLeft
        spacing: 8
        scale: chips.implicitWidth > root.width && chips.implicitWidth > 0 ? root.width / chips.implicitWidth : 1
        transformOrigin: Item.Right

        Repeater {
            model: ["همه", "فیلم", "سریال", "انیمه و انیمیشن"]

            delegate: Rectangle {
                id: chip

                required property string modelData
                required property int index
                readonly property bool on: root.selected === chip.index

                objectName: "searchChip" + chip.index
                width: label.implicitWidth + 36
                height: 38
                radius: 19
                color: chip.on ? "#A78BFA" : "#141414"
                border.width: 1
                border.color: chip.on ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.5) : Qt.rgba(1, 1, 1, 0.06)
                gradient: chip.on ? violet : null

                Behavior on color { ColorAnimation { duration: 170; easing.type: Easing.OutCubic } }
                Behavior on border.color { ColorAnimation { duration: 170; easing.type: Easing.OutCubic } }

                Gradient {
                    id: violet

                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#C4B0FD" }
                    GradientStop { position: 0.45; color: "#A78BFA" }
                    GradientStop { position: 1; color: "#7C3AED" }
                }

                Text {
                    id: label

                    anchors.centerIn: parent
                    text: chip.modelData
                    textFormat: Text.PlainText
                    color: chip.on ? "black" : "#CFCFCF"
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                    font.weight: chip.on ? 800 : 600

                    Behavior on color { ColorAnimation { duration: 170; easing.type: Easing.OutCubic } }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.chosen(chip.index)
                }
            }
        }
    }
}
