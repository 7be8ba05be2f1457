import QtQuick
import Nivra

// One section under the action buttons: a title bar, then its content box.
Column {
    id: root

    property string title: ""
    // Fixed height of the content box; a negative value lets the content decide.
    property real contentHeight: -1
    default property alias content: box.data
    readonly property alias box: box

    spacing: 8

    Rectangle {
        width: parent.width
        height: 42
        radius: 14
        border.width: 0.5
        border.color: "#222222"
        gradient: Gradient {
            GradientStop { position: 0; color: "#1A1A1A" }
            GradientStop { position: 0.5; color: "#141414" }
            GradientStop { position: 1; color: "#0E0E0E" }
        }

        Text {
            anchors.centerIn: parent
            text: root.title
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(14.5)
            font.weight: 700
            font.letterSpacing: -0.2
        }
    }
    Rectangle {
        id: box

        width: parent.width
        height: root.contentHeight >= 0 ? root.contentHeight : childrenRect.height
        radius: 18
        color: "#141414"
        border.width: 0.6
        border.color: "#222222"
        clip: true
    }
}
