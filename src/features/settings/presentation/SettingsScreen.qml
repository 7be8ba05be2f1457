import QtQuick
import QtQuick.Controls
import Nivra

// The account-settings page: the user's card, four groups of rows (privacy and account
// pages, reels and channels, reporting a problem, sign-out) and the version line, with a
// floating back button. Behaviour lives in SettingsScreenState.
Item {
    id: page

    objectName: "settingsScreen"

    readonly property bool desktop: Kit.useDesktopLayout(page.width)
    readonly property real padding: Kit.contentPadding(page.width)
    // A desktop window has no system bar over its content.
    readonly property real topInset: 0
    readonly property real groupWidth: Math.max(0, Math.min(620, page.width - 2 * page.padding))
    readonly property alias settingsState: settings

    SettingsScreenState {
        id: settings
    }

    Connections {
        target: settings

        function onPrivacyChoiceChanged() {
            if (settings.privacyChoiceOpen && !privacySheet.visible)
                privacySheet.open();
            else if (!settings.privacyChoiceOpen && privacySheet.visible)
                privacySheet.close();
        }
        function onLogoutConfirmChanged() {
            if (settings.logoutConfirmOpen && !logoutSheet.visible)
                logoutSheet.open();
            else if (!settings.logoutConfirmOpen && logoutSheet.visible)
                logoutSheet.close();
        }
    }

    // Every position below is physical (the back button stands at the right edge); reading
    // order inside rows is set per row.
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Rectangle {
            anchors.fill: parent
            color: Theme.windowBackground
        }

        Flickable {
            id: list

            objectName: "settingsList"
            anchors.fill: parent
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.DragAndOvershootBounds
            flickableDirection: Flickable.VerticalFlick

            Column {
                id: content

                width: list.width

                Item {
                    width: 1
                    height: 70 + page.topInset
                }

                // The user card.
                Column {
                    objectName: "settingsUserCard"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: page.groupWidth
                    spacing: 0

                    Item {
                        id: avatar

                        objectName: "settingsAvatar"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: page.desktop ? 110 : 96
                        height: width

                        VioletBox {
                            anchors.fill: parent
                            radius: width / 2
                        }
                        Text {
                            objectName: "settingsInitial"
                            anchors.centerIn: parent
                            visible: !picture.visible
                            text: settings.initial
                            textFormat: Text.PlainText
                            color: "black"
                            font.family: Theme.persianFamily
                            font.pixelSize: avatar.width * 0.38
                            font.weight: Font.Bold
                        }
                        RoundedImage {
                            id: picture

                            objectName: "settingsAvatarImage"
                            anchors.fill: parent
                            radius: width / 2
                            decodeWidth: 256
                            url: settings.avatarUrl
                            visible: settings.avatarUrl.length > 0 && ready
                        }
                    }
                    Item {
                        width: 1
                        height: 16
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        layoutDirection: Qt.RightToLeft
                        spacing: 4

                        Text {
                            id: nameText

                            objectName: "settingsDisplayName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, page.groupWidth - (tick.visible ? tick.width + 4 : 0))
                            text: settings.displayName
                            textFormat: Text.PlainText
                            elide: Text.ElideLeft
                            maximumLineCount: 1
                            color: Theme.textPrimary
                            font.family: Theme.persianFamily
                            font.pixelSize: page.desktop ? 22 : 20
                            font.weight: Font.Bold
                        }
                        VerifiedTick {
                            id: tick

                            objectName: "settingsVerified"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: settings.verified
                            size: 16
                        }
                    }
                    Item {
                        width: 1
                        height: handleText.visible ? 4 : 0
                    }
                    Text {
                        id: handleText

                        objectName: "settingsHandle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: settings.handle.length > 0
                        text: settings.handle
                        textFormat: Text.PlainText
                        color: Theme.groupedSecondary
                        font.family: Theme.latinFamily
                        font.pixelSize: 14
                    }
                }

                Item {
                    width: 1
                    height: 30
                }

                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: page.groupWidth
                    spacing: 36

                    GroupedCard {
                        objectName: "settingsGroupAccount"
                        width: parent.width

                        GroupedRow {
                            objectName: "rowPrivacy"
                            glyph: 60281
                            tileColors: ["#B9A2FF", Theme.accentDeep]
                            title: "نوع پروفایل"
                            value: settings.privacyText
                            onTapped: settings.openPrivacyChoice()
                        }
                        GroupedRow {
                            objectName: "rowEditProfile"
                            glyph: 59077
                            tileColors: ["#60A5FA", "#2563EB"]
                            title: "ویرایش پروفایل"
                            onTapped: settings.openEditProfile()
                        }
                        GroupedRow {
                            objectName: "rowFollowRequests"
                            visible: settings.isPrivate
                            glyph: 62378
                            tileColors: ["#F472B6", "#DB2777"]
                            title: "درخواست‌های دنبال کردن"
                            count: settings.requestCount
                            onTapped: settings.openFollowRequests()
                        }
                    }

                    GroupedCard {
                        objectName: "settingsGroupReels"
                        width: parent.width

                        GroupedRow {
                            objectName: "rowSavedReels"
                            glyph: 57913
                            tileColors: ["#FBBF24", "#D97706"]
                            title: "ریلزهای ذخیره‌شده"
                            onTapped: settings.openSavedReels()
                        }
                        GroupedRow {
                            objectName: "rowBale"
                            glyph: 58597
                            tileColors: ["#34D399", "#059669"]
                            title: "کانال بله"
                        }
                        GroupedRow {
                            objectName: "rowTelegram"
                            glyph: 60775
                            tileColors: ["#38BDF8", "#0284C7"]
                            title: "کانال تلگرام"
                        }
                    }

                    GroupedCard {
                        objectName: "settingsGroupSupport"
                        width: parent.width

                        GroupedRow {
                            objectName: "rowReport"
                            glyph: 59159
                            tileColors: ["#FB923C", "#EA580C"]
                            title: "گزارش مشکل"
                            onTapped: settings.reportProblem()
                        }
                    }

                    GroupedCard {
                        objectName: "settingsGroupSignOut"
                        width: parent.width

                        GroupedRow {
                            objectName: "rowLogout"
                            glyph: 61579
                            tileColors: ["#FF6B61", "#D70015"]
                            title: "خروج از حساب"
                            titleColor: Theme.error
                            chevron: false
                            onTapped: settings.openLogoutConfirm()
                        }
                    }
                }

                Item {
                    width: 1
                    height: 28
                }
                Text {
                    objectName: "settingsVersion"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "نسخه ۱.۰.۰"
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                }
                Item {
                    width: 1
                    height: 100
                }
            }
        }

        SettingsBackButton {
            objectName: "settingsBack"
            anchors.right: parent.right
            anchors.rightMargin: page.padding
            y: 22 + page.topInset
            backdrop: list
            onTapped: settings.back()
        }

        // From the confirmation until the login screen takes over: the page dims, shows that
        // the sign-out runs, and takes no more input.
        Rectangle {
            objectName: "signOutBusy"
            anchors.fill: parent
            visible: settings.signingOut
            color: Qt.rgba(0, 0, 0, 0.55)

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.AllButtons
                onWheel: (wheel) => wheel.accepted = true
            }
            Column {
                anchors.centerIn: parent
                spacing: 14

                BusyIndicator {
                    objectName: "signOutSpinner"
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: settings.signingOut
                    width: 40
                    height: 40
                    palette.dark: Theme.accent
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "در حال خروج از حساب…"
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.persianFamily
                    font.pixelSize: 15
                }
            }
        }
    }

    PremiumSheet {
        id: privacySheet

        objectName: "privacySheet"
        onClosed: settings.closePrivacyChoice()

        Column {
            width: parent.width
            spacing: 14

            ModalHeader {
                width: parent.width
                title: "حریم خصوصی حساب"
            }
            SettingsPrivacyOption {
                objectName: "privacyPublic"
                width: parent.width
                selected: !settings.chosenPrivate
                title: "پروفایل عمومی"
                subtitle: "همه می‌توانند محتوای شما را ببینند"
                onTapped: settings.choosePrivacy(false)
            }
            SettingsPrivacyOption {
                objectName: "privacyPrivate"
                width: parent.width
                selected: settings.chosenPrivate
                title: "پروفایل خصوصی"
                subtitle: "فقط دنبال‌کنندگان می‌توانند محتوای شما را ببینند"
                onTapped: settings.choosePrivacy(true)
            }
            Item {
                width: 1
                height: 2
            }
            MetallicButton {
                objectName: "privacyConfirm"
                width: parent.width
                height: 48
                primary: true
                label: "تایید"
                opacity: settings.savingPrivacy ? 0.55 : 1
                onTapped: settings.confirmPrivacy()
            }
            Item {
                width: 1
                height: 6
            }
        }
    }

    PremiumSheet {
        id: logoutSheet

        objectName: "logoutSheet"
        onClosed: settings.closeLogoutConfirm()

        Column {
            width: parent.width
            spacing: 16

            ModalHeader {
                width: parent.width
                title: "خروج از حساب"
            }
            Text {
                width: parent.width
                text: "آیا از خروج از حساب کاربری اطمینان دارید؟"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.WordWrap
                color: Theme.textSecondary
                font.family: Theme.persianFamily
                font.pixelSize: 15
            }
            Row {
                width: parent.width
                layoutDirection: Qt.RightToLeft
                spacing: 10

                MetallicButton {
                    objectName: "logoutCancel"
                    width: (parent.width - 10) / 2
                    height: 48
                    primary: false
                    label: "انصراف"
                    onTapped: settings.closeLogoutConfirm()
                }
                MetallicButton {
                    objectName: "logoutConfirm"
                    width: (parent.width - 10) / 2
                    height: 48
                    primary: true
                    label: "خروج از حساب"
                    onTapped: settings.confirmLogout()
                }
            }
            Item {
                width: 1
                height: 6
            }
        }
    }

    // The message bar of a failed privacy save, at the bottom of the window above the popup.
    KitSnackBar {
        id: snackBar

        objectName: "settingsSnackBar"
        textName: "settingsSnackText"
        text: settings.snackText
        shown: settings.snackVisible
        onClosed: settings.hideSnack()
    }
}
