import QtQuick
import Nivra

// The small square buttons of the download cards and tiles: primary (violet), danger (red) or
// plain (white), compact (27) or full (32).
Rectangle {
    id: root

    property int glyph: 0
    property bool primary: false
    property bool danger: false
    property bool compact: false
    readonly property bool hovered: area.containsMouse

    signal tapped()

    width: root.compact ? 27 : 32
    height: root.width
    radius: root.compact ? 8 : 10
    color: root.primary ? "#A78BFA"
                        : root.danger ? Qt.rgba(1, 0.271, 0.227, root.hovered ? 0.22 : 0.10)
                                      : Qt.rgba(1, 1, 1, root.hovered ? 0.16 : 0.07)

    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutCubic } }

    KitIcon {
        anchors.centerIn: parent
        glyph: root.glyph
        size: root.compact ? 17 : 21
        color: root.primary ? "black" : root.danger ? "#FF453A" : "white"
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
