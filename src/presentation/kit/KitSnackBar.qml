import QtQuick
import QtQuick.Controls
import Nivra

// A screen's message bar along the bottom of the window, above the screen's sheets: shown
// while `shown` is true, red when `danger`. `closed` tells the owner it went away (its time
// ran out in the owner's state, or the popup was closed from outside).
Popup {
    id: root

    property string text: ""
    property bool shown: false
    property bool danger: false
    // The name of the message's text item, so that a screen's tests can find it.
    property string textName: objectName + "Text"

    parent: Overlay.overlay
    modal: false
    dim: false
    closePolicy: Popup.NoAutoClose
    z: 100
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    padding: 0
    visible: root.shown

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 180 }
    }
    background: Rectangle {
        color: root.danger ? "#D32F2F" : "#1C1C1E"
    }
    contentItem: Item {
        implicitHeight: Math.max(48, message.implicitHeight + 28)
        LayoutMirroring.enabled: false

        Text {
            id: message

            objectName: root.textName
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.WordWrap
            color: Theme.textPrimary
            font: Theme.bodyMedium
        }
    }
}
