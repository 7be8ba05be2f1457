pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The delete-account sheet: the typed phrase unlocks the button. A fresh state each opening.
EditProfileCardSheet {
    id: sheet

    objectName: "deleteSheet"

    property SnackBarState snackBar: null
    // The open sheet's state (null while closed).
    property DeleteAccountSheetState liveState: null

    Item {
        id: body

        width: parent.width
        implicitHeight: childrenRect.height
        height: implicitHeight

        // A fresh body each time it opens, dropped when it closes.
        Repeater {
            model: sheet.visible ? 1 : 0

            delegate: Column {
                width: body.width
                spacing: 14

                DeleteAccountSheetState {
                    id: deletion

                    snackBar: sheet.snackBar
                    phrase: phraseInput.text
                    onCloseRequested: sheet.close()
                    Component.onCompleted: sheet.liveState = deletion
                }

                Text {
                    width: parent.width
                    text: "حذف حساب کاربری"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    color: "#FF453A"
                    font.family: Theme.persianFamily
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    text: "برای تایید، عبارت «حذف شود» را وارد کنید:"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.WordWrap
                    lineHeight: 1.5
                    color: "#8E8E93"
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                }
                Rectangle {
                    width: parent.width
                    height: 50
                    radius: 14
                    color: "#111111"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.08)

                    TextInput {
                        id: phraseInput

                        objectName: "deletePhrase"
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        verticalAlignment: TextInput.AlignVCenter
                        horizontalAlignment: TextInput.AlignRight
                        clip: true
                        color: Theme.primary
                        selectionColor: Theme.accent
                        font.family: Theme.persianFamily
                        font.pixelSize: 16

                        Text {
                            anchors.fill: parent
                            visible: phraseInput.text.length === 0
                            text: "حذف شود"
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignRight
                            verticalAlignment: Text.AlignVCenter
                            color: "#666666"
                            font: phraseInput.font
                        }
                    }
                }
                Row {
                    width: parent.width
                    layoutDirection: Qt.RightToLeft
                    spacing: 10

                    MetallicButton {
                        objectName: "deleteCancel"
                        width: (parent.width - 10) / 2
                        height: 48
                        primary: false
                        label: "انصراف"
                        onTapped: sheet.close()
                    }
                    Item {
                        width: (parent.width - 10) / 2
                        height: 48

                        MetallicButton {
                            objectName: "deleteSubmit"
                            anchors.fill: parent
                            primary: true
                            label: deletion.busy ? "" : "حذف حساب کاربری"
                            opacity: deletion.canDelete && !deletion.busy ? 1 : 0.4
                            onTapped: deletion.submit()
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            padding: 0
                            visible: deletion.busy
                            running: visible
                        }
                    }
                }
                Item {
                    width: 1
                    height: 6
                }
            }
        }
    }
}
