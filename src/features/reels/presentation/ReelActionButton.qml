import QtQuick
import Nivra

// One button of a reel's actions column: a round button with its glyph, a count under it, a
// pop of the circle on each tap, and a quick fade-and-scale when its state word changes.
Item {
    id: root

    property int glyph: 0
    property bool solid: false
    property color tint: "white"
    property string label: ""
    property string stateWord: ""

    signal activated()

    implicitWidth: 48
    implicitHeight: circle.height + (root.label.length > 0 ? labelText.implicitHeight + 4 : 0)
    width: implicitWidth
    height: implicitHeight

    onStateWordChanged: swap.restart()

    Rectangle {
        id: circle

        anchors.horizontalCenter: parent.horizontalCenter
        width: 44
        height: 44
        radius: 22
        color: "#59000000"
        border.color: "#26FFFFFF"

        KitIcon {
            id: icon

            anchors.centerIn: parent
            glyph: root.glyph
            solid: root.solid
            size: 20
            color: root.tint
        }

        SequentialAnimation {
            id: pop

            NumberAnimation { target: circle; property: "scale"; to: 1.3; duration: 160; easing.type: Easing.OutCubic }
            NumberAnimation { target: circle; property: "scale"; to: 1.0; duration: 160; easing.type: Easing.InOutCubic }
        }
        SequentialAnimation {
            id: swap

            ParallelAnimation {
                NumberAnimation { target: icon; property: "opacity"; from: 0; to: 1; duration: 140 }
                NumberAnimation { target: icon; property: "scale"; from: 0.6; to: 1; duration: 140 }
            }
        }
    }

    Text {
        id: labelText

        anchors.top: circle.bottom
        anchors.topMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.label.length > 0
        text: root.label
        textFormat: Text.PlainText
        color: "white"
        font.family: Theme.persianFamily
        font.pointSize: Kit.pt(11)
    }

    MouseArea {
        anchors.fill: circle
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            circle.scale = 1;
            pop.restart();
            root.activated();
        }
    }
}
