import QtQuick

// A small folder drawn from two shapes, tinted like the text beside it.
Item {
    id: glyph

    property color tint: "#888888"

    implicitWidth: 22
    implicitHeight: 18

    Rectangle {
        x: 1
        y: 1
        width: 9
        height: 5
        radius: 2
        color: glyph.tint
    }

    Rectangle {
        x: 1
        y: 4
        width: 20
        height: 13
        radius: 3
        color: "transparent"
        border.width: 2
        border.color: glyph.tint
    }
}
