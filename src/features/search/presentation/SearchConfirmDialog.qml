import QtQuick
import Nivra

// The two confirmations of the recent lists (clear all, remove one title). A tap outside the
// box or "انصراف" declines.
Item {
    id: root

    required property SearchScreenState screenState

    // On the root navigator while shown: Escape refuses the dialog and the shell dims its bars.
    readonly property RootNavEntry navEntry: RootNavEntry {
        active: root.screenState.dialog !== ""
        popup: true
        onPopRequested: root.screenState.declineDialog()
    }

    objectName: "searchConfirmDialog"
    visible: root.screenState.dialog !== ""
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        objectName: "searchConfirmBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)

        PointerBarrier {
            anchors.fill: parent
            onTapped: root.screenState.declineDialog()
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
                    glyph: root.screenState.dialog === "clear" ? 58479 : 59347
                    size: 24
                    color: "#A78BFA"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.screenState.dialogTitle
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 17
                    font.weight: 800
                }
            }
            Text {
                objectName: "searchConfirmText"
                width: parent.width
                text: root.screenState.dialogMessage
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.WordWrap
                lineHeight: 1.6
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            Item {
                width: parent.width
                height: 42

                Rectangle {
                    id: confirm

                    objectName: "searchConfirmConfirm"
                    anchors.left: parent.left
                    width: confirmText.implicitWidth + 36
                    height: 42
                    radius: 21
                    color: "#FF453A"
                    gradient: root.screenState.dialog === "clear" ? violet : null

                    Gradient {
                        id: violet

                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#C4B0FD" }
                        GradientStop { position: 0.45; color: "#A78BFA" }
                        GradientStop { position: 1; color: "#7C3AED" }
                    }

                    Text {
                        id: confirmText

                        anchors.centerIn: parent
                        text: root.screenState.dialogConfirm
                        textFormat: Text.PlainText
                        color: root.screenState.dialog === "clear" ? "black" : "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: 800
                    }
                    TapHandler {
                        onTapped: root.screenState.confirmDialog()
                    }
                }
                KitShadow {
                    target: confirm
                    radius: 12
                    offsetY: 4
                    blur: 12
                    color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.35)
                }
                Text {
                    objectName: "searchConfirmCancel"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "انصراف"
                    textFormat: Text.PlainText
                    color: "#666666"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                    font.weight: 700

                    TapHandler {
                        onTapped: root.screenState.declineDialog()
                    }
                }
            }
        }
    }
}
