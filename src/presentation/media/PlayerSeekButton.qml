import QtQuick
import Nivra

// A ten-second jump of the centre row: a circular arrow with the seconds inside, turning
// clockwise for a jump forward and mirrored for a jump back, so the two read as one pair.
PlayerCircleButton {
    id: root

    property bool backward: false

    width: 50
    glyphName: "rotate-right"
    glyphMirrored: root.backward

    Text {
        objectName: "playerSeekSeconds"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 1
        text: "۱۰"
        textFormat: Text.PlainText
        color: root.glyphColor
        font.family: Theme.persianFamily
        font.pixelSize: 12
        font.weight: Font.Bold
    }
}
