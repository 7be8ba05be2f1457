import QtQuick
import Nivra

// The toolbar's start-all and stop-all buttons: a tinted pill with a glyph and a bold label.
Item {
    id: root

    property int glyph: 0
    property string label: ""
    property color tint: "#A78BFA"
    property bool hovered: false
    property bool pressed: false

    signal tapped()

    width: 250
    height: 42

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.hovered ? 0.20 : 0.12)
        scale: root.pressed ? 0.96 : 1

        Behavior on color { ColorAnimation { duration: 180 } }
        Behavior on scale { NumberAnimation { duration: 110 } }

        Row {
            anchors.centerIn: parent
            spacing: 8

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: root.glyph
                size: 16
                color: root.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                textFormat: Text.PlainText
                color: root.tint
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.bold: true
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: root.hovered = true
        onExited: {
            root.hovered = false;
            root.pressed = false;
        }
        onPressed: root.pressed = true
        onReleased: root.pressed = false
        onCanceled: root.pressed = false
        onClicked: root.tapped()
    }
}
