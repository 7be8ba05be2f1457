pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The sign-up form over the blurred auth picture. Behaviour lives in RegisterState.
Item {
    id: page

    objectName: "registerPage"

    property AuthGateState gate
    readonly property bool desktop: page.width >= 800
    // The green of the "passwords match" line.
    readonly property color matchColor: "#34D058"
    readonly property alias formState: registerState

    RegisterState {
        id: registerState

        objectName: "registerState"
        gate: page.gate
    }

    AuthBackground {
        anchors.fill: parent
    }

    AuthFormScroller {
        id: scroller

        anchors.fill: parent
        desktop: page.desktop
        desktopTopGap: 40
        narrowTopGap: 24

        Column {
            width: parent.width

            Item {
                width: parent.width
                height: 40

                // At the right-hand end of its row.
                Rectangle {
                    objectName: "registerBack"
                    anchors.right: parent.right
                    LayoutMirroring.enabled: false
                    width: 40
                    height: 40
                    radius: 20
                    color: Theme.controlFill

                    Text {
                        anchors.centerIn: parent
                        text: Glyphs.text(0xE08F)
                        textFormat: Text.PlainText
                        font.family: Theme.iconsRegularFamily
                        font.pixelSize: 18
                        color: Theme.textPrimary
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: registerState.backToLogin()
                    }
                }
            }

            Item { width: 1; height: 12 }

            Text {
                width: parent.width
                text: "ساخت حساب جدید"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pixelSize: Theme.displayMedium.pixelSize
                font.weight: Theme.displayMedium.weight
            }

            Item { width: 1; height: 8 }

            Text {
                width: parent.width
                text: "به دنیای سینما خوش آمدید"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textSecondary
                font.family: Theme.persianFamily
                font.pixelSize: 15
            }

            Item { width: 1; height: 30 }

            AuthSoftField {
                id: usernameField

                objectName: "registerUsername"
                width: parent.width
                hint: "نام کاربری (انگلیسی)"
                glyph: 0xE133
                text: registerState.username
                onEdited: (value) => registerState.username = value
            }

            Item {
                objectName: "registerStatusRow"
                visible: registerState.usernameStatus.length > 0
                width: parent.width
                height: visible ? 26 : 0

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    SplashSpinner {
                        visible: registerState.usernameStatus === "checking"
                        width: 12
                        height: 12
                        accent: "#666666"
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    Text {
                        visible: registerState.usernameStatus !== "checking"
                        anchors.verticalCenter: parent.verticalCenter
                        text: Glyphs.text(registerState.statusGlyph)
                        textFormat: Text.PlainText
                        font.family: Theme.iconsRegularFamily
                        font.pixelSize: 12
                        color: registerState.statusColor
                    }

                    Text {
                        objectName: "registerStatusMessage"
                        anchors.verticalCenter: parent.verticalCenter
                        text: registerState.statusMessage
                        textFormat: Text.PlainText
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                        color: registerState.statusColor
                    }
                }
            }

            Item { width: 1; height: 14 }

            AuthSoftField {
                id: displayNameField

                objectName: "registerDisplayName"
                width: parent.width
                hint: "نام نمایشی"
                glyph: 0xF3A9
                text: registerState.displayName
                onEdited: (value) => registerState.displayName = value
            }

            Item { width: 1; height: 14 }

            AuthSoftField {
                id: contactField

                objectName: "registerContact"
                width: parent.width
                hint: "شماره موبایل یا ایمیل"
                glyph: 0xEC49
                text: registerState.contact
                onEdited: (value) => registerState.contact = value
            }

            Item { width: 1; height: 14 }

            AuthSoftField {
                id: passwordField

                objectName: "registerPassword"
                width: parent.width
                hint: "رمز عبور"
                glyph: 0xEB79
                hidden: registerState.passwordHidden
                showToggle: true
                text: registerState.password
                onEdited: (value) => registerState.password = value
                onToggle: registerState.togglePasswordHidden()
            }

            Column {
                objectName: "registerStrength"
                visible: registerState.password.length > 0
                width: parent.width
                topPadding: 10
                spacing: 6

                Row {
                    width: parent.width
                    spacing: 6

                    Repeater {
                        model: 3

                        Rectangle {
                            id: bar

                            required property int index

                            width: (parent.width - 12) / 3
                            height: 3
                            radius: 2
                            color: bar.index < registerState.strength ? registerState.strengthColor : Theme.border
                        }
                    }
                }

                Text {
                    objectName: "registerStrengthText"
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    LayoutMirroring.enabled: false
                    text: "قدرت رمز: " + registerState.strengthLabel
                    textFormat: Text.PlainText
                    font.family: Theme.persianFamily
                    font.pixelSize: 11
                    color: registerState.strengthColor
                }
            }

            Item { width: 1; height: 14 }

            AuthSoftField {
                id: confirmField

                objectName: "registerConfirm"
                width: parent.width
                hint: "تایید رمز عبور"
                glyph: 0xEB79
                hidden: registerState.confirmHidden
                showToggle: true
                text: registerState.confirmPassword
                onEdited: (value) => registerState.confirmPassword = value
                onToggle: registerState.toggleConfirmHidden()
            }

            // Tab through the five fields in reading order; Enter in any of them registers (the
            // state refuses while the form is not complete).
            FormKeys {
                fields: [usernameField.input, displayNameField.input, contactField.input, passwordField.input,
                    confirmField.input]
                submitOnEnter: true
                onSubmitted: registerState.registerAccount()
            }

            Item {
                objectName: "registerMatchRow"
                visible: registerState.showMatchRow
                width: parent.width
                height: visible ? 26 : 0

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Glyphs.text(registerState.passwordsMatch ? 0xE3D8 : 0xE576)
                        textFormat: Text.PlainText
                        font.family: Theme.iconsRegularFamily
                        font.pixelSize: 12
                        color: registerState.passwordsMatch ? page.matchColor : Theme.error
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: registerState.passwordsMatch ? "رمز عبور مطابقت دارد" : "رمز عبور مطابقت ندارد"
                        textFormat: Text.PlainText
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                        color: registerState.passwordsMatch ? page.matchColor : Theme.error
                    }
                }
            }

            Item { width: 1; height: 26 }

            AuthPrimaryButton {
                objectName: "registerButton"
                width: parent.width
                label: "ثبت‌نام"
                loading: registerState.loading
                enabledLook: registerState.canRegister
                onClicked: registerState.registerAccount()
            }

            Item { width: 1; height: 22 }

            Item {
                objectName: "registerFooter"
                width: parent.width
                height: footer.implicitHeight + 12

                Row {
                    id: footer

                    anchors.centerIn: parent

                    Text {
                        text: "حساب کاربری دارید؟ "
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font: Theme.bodyMedium
                    }

                    Text {
                        text: "ورود"
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: registerState.backToLogin()
                }
            }
        }
    }
}
