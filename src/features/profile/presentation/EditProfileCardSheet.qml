import QtQuick
import QtQuick.Controls
import Nivra

// The frame of the profile form's password and delete-account sheets: a dark card (radius 24,
// hairline border) held 16 px off every edge at the bottom of the window, over a 55 % black
// barrier. A tap on the barrier, Escape and the back action close it. `openSheet()` shows it.
Popup {
    id: root

    default property alias content: body.data
    // On the root navigator while open, so Escape and the mouse back button close it before
    // anything else.
    readonly property RootNavEntry navEntry: RootNavEntry {
        active: root.visible
        popup: true
        onPopRequested: root.close()
    }

    function openSheet() {
        root.open();
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Narrow windows use the whole width; wide ones keep the card to a readable measure.
    width: parent ? Math.min(parent.width, 620 + 32) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    height: Math.min(parent ? parent.height : 0, card.implicitHeight + 32)
    padding: 16

    // The card slides up by a shift of its own: an animation of `y` would end the binding above,
    // and the sheet, still short when it opens (its body loads as it opens), would then stand
    // mostly below the window.
    enter: Transition {
        NumberAnimation {
            target: slide
            property: "y"
            from: root.height
            to: 0
            duration: 260
            easing.type: Easing.OutCubic
        }
    }

    Overlay.modal: Rectangle {
        objectName: "sheetBarrier"
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    // Nothing under the sheet sees a press on it (another sheet, the screen).
    background: PointerBarrier {}
    contentItem: Item {
        id: card

        implicitHeight: body.implicitHeight + 40
        transform: Translate {
            id: slide
        }
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "#1A1A1A"
            border.width: 1
            border.color: Theme.hairline
        }
        Item {
            id: body

            x: 20
            y: 20
            width: parent.width - 40
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }
}
