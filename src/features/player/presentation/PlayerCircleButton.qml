import QtQuick
import Nivra

// A round control of the player: black at 50 % with a faint white rim and a white glyph.
Rectangle {
    id: root

    property int glyph: 0
    property string glyphName: ""

    signal tapped()

    width: 38
    height: 38
    radius: 19
    color: Qt.rgba(0, 0, 0, 0.5)
    border.color: Qt.rgba(1, 1, 1, 0.12)
    border.width: 1

    KitIcon {
        anchors.centerIn: parent
        glyph: root.glyph
        glyphName: root.glyphName
        size: 20
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
