pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The downloads screen's confirmation dialog: a dark card with a title, a text and two text
// buttons, the keeping one first (at the right) and the deleting one second, in red. A tap
// outside the card counts as a refusal. What the dialog says and does lives in the state.
Item {
    id: root

    // The state's `dialog` map ({} when none).
    property var dialog: ({})
    readonly property bool shown: root.dialog !== undefined && root.dialog.title !== undefined

    signal answered(bool confirmed)

    // On the root navigator while shown: Escape and the mouse back button refuse the dialog
    // instead of leaving the screen under it.
    readonly property RootNavEntry navEntry: RootNavEntry {
        active: root.shown
        popup: true
        onPopRequested: root.answered(false)
    }

    visible: opacity > 0
    opacity: root.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160 } }

    Rectangle {
        objectName: "downloadDialogScrim"
        anchors.fill: parent
        color: "#99000000"

        MouseArea {
            anchors.fill: parent
            onClicked: root.answered(false)
        }
    }

    Rectangle {
        id: card

        objectName: "downloadDialog"
        anchors.centerIn: parent
        width: Math.min(380, root.width - 48)
        height: body.height + 40
        radius: root.shown && root.dialog.radius > 0 ? root.dialog.radius : 16
        color: "#1C1C1E"
        border.width: 1
        border.color: "#14FFFFFF"
        scale: root.shown ? 1 : 0.94
        Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

        // Swallows taps on the card so they do not reach the scrim.
        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: body

            x: 22
            y: 20
            width: card.width - 44
            spacing: 12

            Text {
                width: parent.width
                text: root.shown ? root.dialog.title : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                color: "#FFFFFF"
                font.family: Theme.persianFamily
                font.pixelSize: 17
                font.bold: true
            }
            Text {
                objectName: "downloadDialogText"
                width: parent.width
                text: root.shown ? root.dialog.text : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignRight
                lineHeight: 1.4
                color: "#B3FFFFFF"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            Row {
                anchors.right: parent.right
                layoutDirection: Qt.RightToLeft
                spacing: 8

                Repeater {
                    model: [false, true]

                    delegate: Rectangle {
                        id: button

                        required property bool modelData

                        objectName: button.modelData ? "downloadDialogConfirm" : "downloadDialogKeep"
                        width: label.implicitWidth + 28
                        height: 38
                        radius: 10
                        color: buttonArea.containsMouse ? (button.modelData ? "#26FF453A" : "#1AFFFFFF") : "transparent"

                        Text {
                            id: label

                            anchors.centerIn: parent
                            text: root.shown ? (button.modelData ? root.dialog.confirmLabel : root.dialog.keepLabel) : ""
                            textFormat: Text.PlainText
                            color: button.modelData ? "#FF453A" : "#D9FFFFFF"
                            font.family: Theme.persianFamily
                            font.pixelSize: 14
                            font.bold: button.modelData
                        }
                        MouseArea {
                            id: buttonArea

                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.answered(button.modelData)
                        }
                    }
                }
            }
        }
    }
}
