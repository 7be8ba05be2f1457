import QtQuick
import Nivra

// The actor page's pinned bar: a black scrim that follows the scroll, the back button, the
// name fading in, and the heart with its pop.
Item {
    id: root

    // Drawn physically, right to left by hand.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    property string name: ""
    property real barOpacity: 0
    property bool favourite: false
    property bool pending: true
    property real topInset: 0

    signal back()
    signal toggle()

    height: root.topInset + 64

    Rectangle {
        anchors.fill: parent
        opacity: root.barOpacity
        Behavior on opacity { NumberAnimation { duration: 200 } }
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.96) }
            GradientStop { position: 0.4; color: Qt.rgba(0, 0, 0, 0.86) }
            GradientStop { position: 0.72; color: Qt.rgba(0, 0, 0, 0.55) }
            GradientStop { position: 0.9; color: Qt.rgba(0, 0, 0, 0.15) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Item {
        x: 12
        y: root.topInset + 12
        width: root.width - 24
        height: 40

        // Right to left: back on the right, the heart on the left.
        AppBarIconButton {
            objectName: "actorBack"
            anchors.right: parent.right
            glyph: 57487
            size: 40
            onTapped: root.back()
        }
        Text {
            objectName: "actorBarTitle"
            anchors.centerIn: parent
            width: parent.width - 112
            text: root.name
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            opacity: root.barOpacity
            Behavior on opacity { NumberAnimation { duration: 220 } }
            font.family: Theme.persianFamily
            font.pixelSize: 16
            font.weight: 800
        }
        ActorHeartButton {
            objectName: "actorHeart"
            anchors.left: parent.left
            favourite: root.favourite
            enabled: !root.pending
            opacity: root.pending ? 0.4 : 1
            onTapped: root.toggle()
        }
    }
}
