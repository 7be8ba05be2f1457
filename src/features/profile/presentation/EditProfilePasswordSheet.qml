pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The password sheet of the profile form. Its state and the typed passwords live only while the
// sheet is open: the loader drops them when it closes.
EditProfileCardSheet {
    id: sheet

    objectName: "passwordSheet"

    property SnackBarState snackBar: null
    // The open sheet's state (null while closed).
    property PasswordSheetState liveState: null

    Item {
        id: body

        width: parent.width
        implicitHeight: childrenRect.height
        height: implicitHeight

        // A fresh body each time it opens, dropped when it closes.
        Repeater {
            model: sheet.visible ? 1 : 0

            delegate: Column {
                id: column

                width: body.width
                spacing: 14

                PasswordSheetState {
                    id: passwords

                    snackBar: sheet.snackBar
                    currentPassword: current.text
                    newPassword: fresh.text
                    repeatPassword: repeat.text
                    onCloseRequested: sheet.close()
                    Component.onCompleted: sheet.liveState = passwords
                }

                Text {
                    width: parent.width
                    text: "تغییر رمز عبور"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                EditProfilePasswordField {
                    id: current

                    objectName: "passwordCurrent"
                    width: parent.width
                    label: "رمز عبور فعلی"
                }
                EditProfilePasswordField {
                    id: fresh

                    objectName: "passwordNew"
                    width: parent.width
                    label: "رمز عبور جدید"
                }
                EditProfilePasswordField {
                    id: repeat

                    objectName: "passwordRepeat"
                    width: parent.width
                    label: "تکرار رمز عبور"
                }
                // Tab through the three fields; Enter in any of them changes the password.
                FormKeys {
                    fields: [current.editor, fresh.editor, repeat.editor]
                    submitOnEnter: true
                    onSubmitted: passwords.submit()
                }
                Row {
                    width: parent.width
                    layoutDirection: Qt.RightToLeft
                    spacing: 10

                    MetallicButton {
                        objectName: "passwordCancel"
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
                            objectName: "passwordSubmit"
                            anchors.fill: parent
                            primary: true
                            label: passwords.busy ? "" : "تغییر رمز عبور"
                            opacity: passwords.busy ? 0.55 : 1
                            onTapped: passwords.submit()
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            padding: 0
                            visible: passwords.busy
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
