import QtQuick
import Nivra

// A kind chip of the title request form: the violet gradient with black text when selected,
// dark with grey text otherwise.
Item {
    id: root

    property string label: ""
    property bool selected: false

    signal tapped()

    implicitHeight: 44

    VioletBox {
        anchors.fill: parent
        visible: root.selected
        radius: 14
    }
    Rectangle {
        anchors.fill: parent
        visible: !root.selected
        radius: 14
        color: "#0A0A0A"
        border.width: 0.6
        border.color: Theme.border
    }
    Text {
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        color: root.selected ? "black" : Theme.textSubdued
        font.family: Theme.persianFamily
        font.pixelSize: 14
        font.weight: root.selected ? Font.Bold : Font.DemiBold
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
