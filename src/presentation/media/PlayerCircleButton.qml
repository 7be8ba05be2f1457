import QtQuick
import Nivra

// A round control of the player: black at 50 % with a faint white rim and a white glyph
// (38 px with a 20 px glyph in the top bar; 44 and 50 px in the centre row, glyph at 0.52 ×).
// An active one (its popup or panel is open) is filled with the accent gradient, glyph black.
Rectangle {
    id: root

    property int glyph: 0
    property string glyphName: ""
    property real glyphSize: root.width === 38 ? 20 : root.width * 0.52
    property color glyphColor: Theme.textPrimary
    // Drawn mirrored: the jump back beside its forward twin.
    property bool glyphMirrored: false
    property bool active: false

    signal tapped()

    width: 38
    height: width
    radius: width / 2
    color: Qt.rgba(0, 0, 0, 0.5)
    border.color: Qt.rgba(1, 1, 1, 0.12)
    border.width: root.active ? 0 : 1
    gradient: root.active ? activeFill : null

    Gradient {
        id: activeFill

        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.accentLight }
        GradientStop { position: 1; color: Theme.accent }
    }

    KitIcon {
        id: icon

        anchors.centerIn: parent
        glyph: root.glyph
        glyphName: root.glyphName
        size: root.glyphSize
        color: root.active ? "black" : root.glyphColor
        transform: Scale {
            origin.x: icon.width / 2
            xScale: root.glyphMirrored ? -1 : 1
        }
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
