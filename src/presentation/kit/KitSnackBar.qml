import QtQuick
import QtQuick.Controls
import Nivra

// A screen's message bar along the bottom of the window, above the screen's sheets: shown
// while `shown` is true. Its colour is the caller's (`color`; by default red when `danger`).
// The message reads right to left from the right edge, whatever script a name in it opens
// with. `closed` tells the owner it went away (its time ran out in the owner's state, or the
// popup was closed from outside).
Popup {
    id: root

    property string text: ""
    property bool shown: false
    property bool danger: false
    // The bar's background.
    property color color: root.danger ? "#D32F2F" : "#1C1C1E"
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
        color: root.color

        // A press on the bar reaches nothing beneath it.
        PointerBarrier {
            anchors.fill: parent
        }
    }
    contentItem: Item {
        implicitHeight: Math.max(48, message.implicitHeight + 28)
        // Laid out as written (its anchors and AlignRight): the text's own item must not be
        // mirrored back by the window's right-to-left layout.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Text {
            id: message

            objectName: root.textName
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: Kit.persianLine(root.text)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.WordWrap
            color: Theme.textPrimary
            font: Theme.bodyMedium
        }
    }
}
