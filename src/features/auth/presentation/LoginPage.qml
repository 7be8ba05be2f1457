import QtQuick
import Nivra

// The sign-in form over the blurred auth picture. Behaviour lives in LoginState.
Item {
    id: page

    objectName: "loginPage"

    property AuthGateState gate
    readonly property bool desktop: page.width >= 800
    readonly property alias formState: loginState

    LoginState {
        id: loginState

        objectName: "loginState"
        gate: page.gate
    }

    AuthBackground {
        anchors.fill: parent
    }

    AuthFormScroller {
        id: scroller

        anchors.fill: parent
        desktop: page.desktop
        desktopTopGap: 56
        narrowTopGap: 40

        Column {
            width: parent.width
            spacing: 0

            Rectangle {
                objectName: "loginEmblem"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 88
                height: 88
                radius: 44
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accentLight }
                    GradientStop { position: 0.45; color: Theme.accent }
                    GradientStop { position: 1; color: Theme.accentDeep }
                }

                Text {
                    anchors.centerIn: parent
                    text: Glyphs.text(0xE45C)
                    textFormat: Text.PlainText
                    font.family: Theme.iconsRegularFamily
                    font.pixelSize: 38
                    color: "black"
                }
            }

            Item { width: 1; height: 24 }

            Text {
                width: parent.width
                text: "خوش آمدید"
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
                text: "به دنیای سینما قدم بگذارید"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textSecondary
                font.family: Theme.persianFamily
                font.pixelSize: 15
            }

            Item { width: 1; height: 36 }

            AuthSoftField {
                id: identifierField

                objectName: "loginIdentifier"
                width: parent.width
                translucent: true
                hint: "نام کاربری، شماره یا ایمیل"
                glyph: 0xF3A9
                text: loginState.identifier
                onEdited: (value) => loginState.identifier = value
            }

            Item { width: 1; height: 14 }

            AuthSoftField {
                id: passwordField

                objectName: "loginPassword"
                width: parent.width
                translucent: true
                hint: "رمز عبور"
                glyph: 0xEB79
                hidden: loginState.passwordHidden
                showToggle: true
                text: loginState.password
                onEdited: (value) => loginState.password = value
                onToggle: loginState.togglePasswordHidden()
            }

            // Tab between the two fields; Enter (Return or the keypad's) in either signs in.
            FormKeys {
                fields: [identifierField.input, passwordField.input]
                submitOnEnter: true
                onSubmitted: loginState.submit()
            }

            Item { width: 1; height: 12 }

            // Tapping it does nothing.
            Text {
                width: parent.width
                text: "رمز عبور را فراموش کرده‌اید؟"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                color: Theme.accent
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }

            Item { width: 1; height: 16 }

            Item {
                objectName: "loginRemember"
                // The start side: mirrored to the right.
                anchors.left: parent.left
                width: rememberRow.implicitWidth
                height: rememberRow.implicitHeight

            Row {
                id: rememberRow

                spacing: 10

                Rectangle {
                    objectName: "loginRememberBox"
                    width: 22
                    height: 22
                    radius: 6
                    anchors.verticalCenter: parent.verticalCenter
                    color: loginState.remember ? Theme.accent : "transparent"
                    border.color: loginState.remember ? Theme.accent : Theme.textMuted
                    border.width: loginState.remember ? 0 : 1.5

                    Text {
                        anchors.centerIn: parent
                        visible: loginState.remember
                        text: Glyphs.text(0xE3D7)
                        textFormat: Text.PlainText
                        font.family: Theme.iconsRegularFamily
                        font.pixelSize: 13
                        color: "black"
                    }
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "مرا به خاطر بسپار"
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font: Theme.bodyMedium
                }

            }

                MouseArea {
                    anchors.fill: parent
                    onClicked: loginState.toggleRemember()
                }
            }

            Item { width: 1; height: 28 }

            // Where the sign-in is kept on a system without a credential store (once a run).
            Rectangle {
                objectName: "loginStoreNotice"
                visible: loginState.storeNotice.length > 0
                width: parent.width
                height: visible ? noticeText.implicitHeight + 20 : 0
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.06)
                border.color: Qt.rgba(1, 1, 1, 0.12)
                border.width: 1

                Text {
                    id: noticeText

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    text: loginState.storeNotice
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.textSecondary
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                }
            }

            Item { width: 1; height: loginState.storeNotice.length > 0 ? 16 : 0 }

            AuthPrimaryButton {
                objectName: "loginButton"
                width: parent.width
                label: "ورود"
                loading: loginState.loading
                onClicked: {
                    if (!loginState.loading)
                        loginState.login();
                }
            }

            Item { width: 1; height: 24 }

            Item {
                objectName: "loginFooter"
                width: parent.width
                height: footer.implicitHeight + 12

                Row {
                    id: footer

                    anchors.centerIn: parent

                    Text {
                        text: "حساب کاربری ندارید؟ "
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font: Theme.bodyMedium
                    }

                    Text {
                        text: "ساخت حساب"
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: loginState.goToRegister()
                }
            }
        }
    }
}
