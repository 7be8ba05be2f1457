import QtQuick
import Nivra

// The save button of the title page's top bar: a violet circle when saved, a dark veiled one
// when not; a tap pops it (shrink, overshoot, settle) and toggles.
Item {
    id: root

    property bool saved: false

    signal toggle()

    implicitWidth: 44
    implicitHeight: 44

    Item {
        id: circle

        anchors.centerIn: parent
        width: 40
        height: 40

        GradientBox {
            anchors.fill: parent
            visible: root.saved
            radius: 20
            colors: [Theme.accentLight, Theme.accent, Theme.accentDeep]
            stops: [0, 0.45, 1]
            start: Qt.point(-0.87, -0.5)
            end: Qt.point(0.87, 0.5)
        }
        Rectangle {
            anchors.fill: parent
            visible: !root.saved
            radius: 20
            color: Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.45)
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.08)
        }
        KitIcon {
            objectName: "saveGlyph"
            anchors.centerIn: parent
            glyph: 0xE239
            solid: root.saved
            size: 19
            color: root.saved ? "black" : "white"
        }
    }
    SequentialAnimation {
        id: pop

        NumberAnimation { target: circle; property: "scale"; from: 1.0; to: 0.82; duration: 91; easing.type: Easing.InOutQuad }
        NumberAnimation { target: circle; property: "scale"; to: 1.06; duration: 104; easing.type: Easing.OutCubic }
        NumberAnimation { target: circle; property: "scale"; to: 1.0; duration: 65; easing.type: Easing.OutBack }
    }
    TapHandler {
        onTapped: {
            pop.restart();
            root.toggle();
        }
    }
}
