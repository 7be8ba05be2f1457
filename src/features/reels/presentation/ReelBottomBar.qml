import QtQuick
import Nivra

// The bar floating at the foot of the reel screens: its buttons centred, at most 880 px wide,
// over a fade from clear to the page's colour.
Item {
    id: bar

    default property alias content: holder.data
    readonly property real contentWidth: holder.width

    height: 96

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#000A0A0A" }
            GradientStop { position: 0.55; color: "#E60A0A0A" }
            GradientStop { position: 1; color: "#0A0A0A" }
        }
    }
    Item {
        id: holder

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: Math.min(880, bar.width - 32)
        height: 52
    }
}
