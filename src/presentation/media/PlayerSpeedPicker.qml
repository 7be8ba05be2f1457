pragma ComponentBehavior: Bound

import QtQuick
import Nivra

// The speed picker: the fixed rates, the current one marked.
PlayerPickerPanel {
    id: root

    property var options: []
    property real current: 1

    signal selected(real rate)

    objectName: "playerSpeedPicker"
    width: 140
    heading: "سرعت پخش"

    Repeater {
        model: root.options

        PlayerPickerRow {
            required property var modelData

            objectName: "speedRow_" + modelData.label
            label: modelData.label
            latin: true
            current: Math.abs(modelData.value - root.current) < 0.01
            onChosen: root.selected(modelData.value)
        }
    }
}
