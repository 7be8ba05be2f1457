import QtQuick
import Nivra

// A confirmation before something is removed: a heading with a warning icon, a question, and
// two actions at opposite ends. A tap outside the box or the cancel action answers false, the
// highlighted action true; the owner closes the dialog by turning `open` off.
Item {
    id: root

    property bool open: false
    property string heading: ""
    property string question: ""
    property string cancelText: "انصراف"
    property string confirmText: ""
    // A red action for what cannot be undone (closing a room for everybody).
    property bool danger: false
    // The children's names start with this, so that a screen's tests can find them.
    property string namePrefix: "confirmRemove"

    signal answered(bool confirmed)

    // On the root navigator while open: Escape and the mouse back button refuse the dialog
    // instead of leaving the screen under it, and the shell dims its bars as this barrier dims
    // the screen.
    readonly property RootNavEntry navEntry: RootNavEntry {
        active: root.open
        popup: true
        onPopRequested: root.answered(false)
    }

    objectName: root.namePrefix + "Dialog"
    visible: root.open
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        objectName: root.namePrefix + "Barrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)

        PointerBarrier {
            anchors.fill: parent
            onTapped: root.answered(false)
        }
    }
    Rectangle {
        id: box

        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        height: body.implicitHeight + 48
        radius: 20
        color: "#141414"

        // Holds presses in the box, so a tap there reaches neither the barrier nor the screen.
        PointerBarrier {
            anchors.fill: parent
        }

        Column {
            id: body

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 16

            Row {
                anchors.right: parent.right
                layoutDirection: Qt.RightToLeft
                spacing: 10

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xE495
                    size: 24
                    color: "#A78BFA"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.heading
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 17
                    font.weight: 800
                }
            }
            Text {
                objectName: root.namePrefix + "Text"
                width: parent.width
                // A Persian question reads right to left even when a name opens it.
                text: Kit.persianLine(root.question)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.WordWrap
                lineHeight: 1.6
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            Item {
                width: parent.width
                height: 42

                Rectangle {
                    id: confirm

                    objectName: root.namePrefix + "Confirm"
                    anchors.left: parent.left
                    width: confirmText.implicitWidth + 36
                    height: 42
                    radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: root.danger ? "#F87171" : "#C4B0FD" }
                        GradientStop { position: 0.45; color: root.danger ? "#EF4444" : "#A78BFA" }
                        GradientStop { position: 1; color: root.danger ? "#B91C1C" : "#7C3AED" }
                    }

                    Text {
                        id: confirmText

                        anchors.centerIn: parent
                        text: root.confirmText
                        textFormat: Text.PlainText
                        color: root.danger ? "white" : "black"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: 800
                    }
                    TapHandler {
                        onTapped: root.answered(true)
                    }
                }
                KitShadow {
                    target: confirm
                    radius: 12
                    offsetY: 4
                    blur: 12
                    color: root.danger ? Qt.rgba(0xEF / 255, 0x44 / 255, 0x44 / 255, 0.35) : Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.35)
                }
                Text {
                    objectName: root.namePrefix + "Cancel"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.cancelText
                    textFormat: Text.PlainText
                    color: "#666666"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                    font.weight: 700

                    TapHandler {
                        onTapped: root.answered(false)
                    }
                }
            }
        }
    }
}
