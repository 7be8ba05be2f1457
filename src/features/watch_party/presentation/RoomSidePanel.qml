pragma ComponentBehavior: Bound

import QtQuick
import Nivra

// The shell of the room player's side panels (chat and members): a full-height panel against
// one edge of the screen that slides in over the video, with its header (icon, title, close
// button) and the panel's own content below it. It stays in the room player's stack while
// closed, out of view and taking no input, so what the panel holds survives closing.
Item {
    id: root

    property bool isOpen: false
    // Against the right edge (the chat) or the left one (the members), whatever the layout
    // direction; closed, one width further out.
    property bool atRightEdge: true
    property string glyphName
    property string title
    property string titleObjectName
    property string closeObjectName
    // The close button's look.
    property real closeSize: 32
    property real closeGlyphSize: 14
    property color closeColor: "#222226"
    property real closeBorderWidth: 0
    property color closeBorderColor: "transparent"
    // What lies under the header, laid out in an item the panel's width.
    default property alias content: body.data
    property real slide: root.isOpen ? 0 : 1

    // The close button; the room player closes the panel.
    signal closeRequested()

    height: parent ? parent.height : 0
    x: root.atRightEdge ? (parent ? parent.width : 0) - root.width + root.slide * root.width : -root.slide * root.width
    visible: root.slide < 1
    enabled: root.isOpen

    Behavior on slide {
        NumberAnimation {
            duration: 280
            easing.type: Easing.OutCubic
        }
    }

    // Taps and wheel turns on the panel stay on it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: function (wheel) { wheel.accepted = true; }
    }

    Rectangle {
        id: backdrop

        anchors.fill: parent
        radius: 24
        color: Qt.rgba(0.06, 0.06, 0.07, 0.93)
        border.width: 1
        border.color: "#26262A"

        // Square corners on the screen's edge.
        Rectangle {
            x: root.atRightEdge ? backdrop.width - 30 : 0
            width: 30
            height: backdrop.height
            color: backdrop.color
        }
    }

    Item {
        id: header

        width: root.width
        height: 60

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyphName: root.glyphName
                size: 18
                color: Theme.accent
            }
            Text {
                objectName: root.titleObjectName
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pixelSize: 17
                font.weight: Font.Bold
            }
        }
        Rectangle {
            objectName: root.closeObjectName
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: root.closeSize
            height: root.closeSize
            radius: root.closeSize / 2
            color: root.closeColor
            border.width: root.closeBorderWidth
            border.color: root.closeBorderColor

            KitIcon {
                anchors.centerIn: parent
                glyph: 0xE579
                size: root.closeGlyphSize
                color: Theme.textPrimary
            }
            TapHandler {
                onTapped: root.closeRequested()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#1F1F23"
        }
    }

    Item {
        id: body

        y: header.height
        width: root.width
        height: root.height - header.height
    }
}
