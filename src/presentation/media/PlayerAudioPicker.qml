pragma ComponentBehavior: Bound

import QtQuick
import Nivra

// The audio-track picker: one row per listed track, the current one marked.
PlayerPickerPanel {
    id: root

    property var tracks: []
    property int currentId: 0

    signal selected(int trackId)

    objectName: "playerAudioPicker"
    width: 200
    heading: "صدا"

    Repeater {
        model: root.tracks

        PlayerPickerRow {
            required property var modelData

            objectName: "audioRow_" + modelData.id
            label: modelData.label
            current: modelData.id === root.currentId
            onChosen: root.selected(modelData.id)
        }
    }
}
