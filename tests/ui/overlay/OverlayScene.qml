import QtQuick
import Nivra

// Tabs below, the overlay above: what the shell stacks.
Item {
    id: scene

    property int tabClicks: 0

    width: 800
    height: 600

    Rectangle {
        objectName: "tabs"
        anchors.fill: parent
        color: "#101820"

        Text {
            anchors.centerIn: parent
            text: "tabs"
            color: "#5f7a8a"
            font.pixelSize: 64
        }

        MouseArea {
            anchors.fill: parent
            onClicked: scene.tabClicks++
        }
    }

    SlidingOverlay {
        objectName: "overlay"
        anchors.fill: parent
    }
}
