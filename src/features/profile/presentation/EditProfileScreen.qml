pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The profile form ("/edit-profile"): the avatar circle, the name group with the username's
// status, the bio with its counter, the photo, security and danger groups and the save and
// cancel buttons; the password and delete-account sheets open over it. Behaviour lives in
// EditProfileState and the sheets' states.
Item {
    id: page

    objectName: "editProfileScreen"

    readonly property bool wide: page.width >= 800
    readonly property real groupWidth: page.wide ? Math.min(620, page.width - 40) : page.width - 32
    readonly property alias form: form
    readonly property alias snack: snack
    readonly property color background: "#0A0A0A"
    // The sheets this screen opens, for its tests and pictures.
    readonly property alias passwordSheet: passwordSheet
    readonly property alias deleteSheet: deleteSheet
    readonly property alias pickerSheet: pickerSheet
    // A picture of the form with a crop already picked: the file becomes the form's like a
    // confirmed crop (and goes when the form closes unsaved).
    property string pickedFile: ""

    onPickedFileChanged: {
        if (page.pickedFile.length > 0)
            form.setPickedAvatar(page.pickedFile);
    }

    function statusColor() {
        if (form.usernameStatus === "available")
            return "#30D158";
        if (form.usernameStatus === "taken" || form.usernameStatus === "invalid")
            return "#FF453A";
        return "#666666";
    }
    function openPasswordSheet() {
        passwordSheet.openSheet();
    }
    function openDeleteSheet() {
        deleteSheet.openSheet();
    }
    function pickAvatar() {
        pickerSheet.openSheet(function (file) {
            if (file && file.length > 0)
                form.setPickedAvatar(file);
        });
    }

    EditProfileState {
        id: form
    }
    SnackBarState {
        id: snack
    }

    Rectangle {
        anchors.fill: parent
        color: page.background
    }
    AmbientDecor {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topLeft", "bottomRight"]
    }

    Flickable {
        id: list

        objectName: "editProfileList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.height
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.VerticalFlick

        Column {
            id: content

            width: list.width
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true

            Item {
                width: 1
                height: 30
            }

            // The avatar circle: the picked crop, else the account's picture, else its letter.
            Item {
                id: avatar

                objectName: "editProfileAvatar"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 100
                height: 100

                VioletBox {
                    anchors.fill: parent
                    radius: width / 2
                }
                Text {
                    objectName: "editProfileInitial"
                    anchors.centerIn: parent
                    visible: form.avatarSource.length === 0 || (!picked.visible && !remote.visible)
                    text: form.avatarLetter
                    textFormat: Text.PlainText
                    color: "black"
                    font.family: Theme.persianFamily
                    font.pixelSize: 38
                    font.weight: Font.ExtraBold
                }
                RoundedImage {
                    id: remote

                    objectName: "editProfileAvatarImage"
                    anchors.fill: parent
                    radius: width / 2
                    decodeWidth: 256
                    url: form.pickedAvatar.length === 0 ? form.avatarSource : ""
                    visible: form.pickedAvatar.length === 0 && form.avatarSource.length > 0 && ready
                }
                Image {
                    id: picked

                    objectName: "editProfilePickedImage"
                    anchors.fill: parent
                    visible: form.pickedAvatar.length > 0 && status === Image.Ready
                    source: form.pickedAvatar.length > 0 ? form.avatarSource : ""
                    fillMode: Image.PreserveAspectCrop
                    cache: false
                    sourceSize.width: 200
                    sourceSize.height: 200
                }
                // The square crop shown as a circle: the page's ground painted outside it.
                Canvas {
                    anchors.fill: parent
                    visible: picked.visible
                    onPaint: {
                        const ctx = getContext("2d");
                        ctx.reset();
                        ctx.fillStyle = page.background;
                        ctx.beginPath();
                        ctx.rect(0, 0, width, height);
                        ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI, true);
                        ctx.fill("evenodd");
                    }
                }
                TapHandler {
                    onTapped: page.pickAvatar()
                }
            }
            Item {
                width: 1
                height: 14
            }

            GroupedCard {
                objectName: "editProfileNameGroup"
                anchors.horizontalCenter: parent.horizontalCenter
                width: page.groupWidth

                EditProfileTextRow {
                    id: nameRow

                    objectName: "editProfileName"
                    hint: "نام نمایشی"
                    text: form.displayName
                    onTextChanged: form.displayName = text
                }
                EditProfileTextRow {
                    id: usernameRow

                    objectName: "editProfileUsername"
                    hint: "نام کاربری"
                    prefix: "@"
                    latin: true
                    text: form.username
                    onTextChanged: form.username = text

                    Connections {
                        target: usernameRow.editor

                        // Only the user's own moves count: filling the field moves the cursor too.
                        function onCursorPositionChanged() {
                            if (usernameRow.editor.activeFocus)
                                form.usernameTouched();
                        }
                    }

                    Item {
                        objectName: "editProfileStatusIndicator"
                        anchors.fill: parent

                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            padding: 0
                            visible: form.usernameStatus === "checking"
                            running: visible
                        }
                        KitIcon {
                            anchors.centerIn: parent
                            visible: form.usernameStatus === "available" || form.usernameStatus === "taken"
                                     || form.usernameStatus === "invalid"
                            glyph: form.usernameStatus === "available" ? 58327 : 58742
                            size: 18
                            color: form.usernameStatus === "available" ? "#30D158" : "#FF453A"
                        }
                    }
                }
            }
            Item {
                width: 1
                height: 8
            }
            Text {
                objectName: "editProfileStatusLine"
                anchors.horizontalCenter: parent.horizontalCenter
                width: page.groupWidth - (page.wide ? 40 : 36)
                text: form.usernameLine
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.WordWrap
                lineHeight: 1.4
                color: page.statusColor()
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13.5)
            }
            Item {
                width: 1
                height: 28
            }

            GroupedCard {
                objectName: "editProfileBioGroup"
                anchors.horizontalCenter: parent.horizontalCenter
                width: page.groupWidth

                Item {
                    id: bioRow

                    width: parent.width
                    height: bioEdit.height + counter.height + 28

                    TextEdit {
                        id: bioEdit

                        objectName: "editProfileBio"
                        anchors.top: parent.top
                        anchors.topMargin: 14
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        height: Math.max(3, Math.min(6, lineCount)) * (font.pixelSize * 1.5)
                        clip: true
                        wrapMode: TextEdit.Wrap
                        horizontalAlignment: TextEdit.AlignRight
                        color: Theme.primary
                        selectionColor: Theme.accent
                        font.family: Theme.persianFamily
                        font.pixelSize: 15
                        text: form.bio
                        // The state keeps at most 200 characters; anything beyond goes back out.
                        onTextChanged: {
                            form.bio = text;
                            if (text !== form.bio) {
                                const at = Math.min(cursorPosition, form.bio.length);
                                text = form.bio;
                                cursorPosition = at;
                            }
                        }

                        Text {
                            anchors.fill: parent
                            visible: bioEdit.text.length === 0
                            text: "بیو"
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignRight
                            color: "#666666"
                            font.family: Theme.persianFamily
                            font.pixelSize: 15
                        }
                    }
                    Text {
                        id: counter

                        objectName: "editProfileBioCounter"
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.top: bioEdit.bottom
                        anchors.topMargin: 4
                        text: form.bioCounter
                        textFormat: Text.PlainText
                        color: form.bioFull ? Theme.accent : "#8E8E93"
                        font.family: Theme.latinFamily
                        font.pixelSize: 12
                    }
                    TapHandler {
                        onTapped: bioEdit.forceActiveFocus()
                    }
                }
            }
            Item {
                width: 1
                height: 24
            }

            GroupedCard {
                anchors.horizontalCenter: parent.horizontalCenter
                width: page.groupWidth

                GroupedRow {
                    objectName: "editProfilePhotoRow"
                    tileSize: 34
                    glyph: 58160
                    tileColors: ["#60A5FA", "#2563EB"]
                    title: "تنظیم عکس پروفایل"
                    titleColor: "#0A84FF"
                    chevron: false
                    onTapped: page.pickAvatar()
                }
            }
            Item {
                width: 1
                height: 24
            }
            GroupedCard {
                anchors.horizontalCenter: parent.horizontalCenter
                width: page.groupWidth

                GroupedRow {
                    objectName: "editProfilePasswordRow"
                    tileSize: 34
                    glyph: 60281
                    tileColors: ["#60A5FA", "#2563EB"]
                    title: "تغییر رمز عبور"
                    onTapped: page.openPasswordSheet()
                }
                GroupedRow {
                    objectName: "editProfileContactRow"
                    tileSize: 34
                    glyph: 60489
                    tileColors: ["#60A5FA", "#2563EB"]
                    title: "تغییر شماره / ایمیل"
                    onTapped: form.changeContact()
                }
            }
            Item {
                width: 1
                height: 24
            }
            GroupedCard {
                anchors.horizontalCenter: parent.horizontalCenter
                width: page.groupWidth

                GroupedRow {
                    objectName: "editProfileDeleteRow"
                    tileSize: 34
                    glyph: 62236
                    tileColors: ["#FF6B6B", "#D32F2F"]
                    title: "حذف حساب کاربری"
                    titleColor: "#FF453A"
                    chevron: false
                    onTapped: page.openDeleteSheet()
                }
            }
            Item {
                width: 1
                height: 28
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                width: page.groupWidth
                layoutDirection: Qt.RightToLeft
                spacing: 10

                Item {
                    width: (parent.width - 10) / 2
                    height: 48

                    MetallicButton {
                        objectName: "editProfileSave"
                        anchors.fill: parent
                        primary: true
                        glyph: 58327
                        label: "ذخیره"
                        opacity: form.saving ? 0.55 : 1
                        enabled: !form.saving
                        onTapped: form.save()
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        padding: 0
                        visible: form.saving
                        running: visible
                    }
                }
                MetallicButton {
                    objectName: "editProfileCancel"
                    width: (parent.width - 10) / 2
                    height: 48
                    primary: false
                    glyph: 58745
                    label: "انصراف"
                    onTapped: form.cancel()
                }
            }
            Item {
                width: 1
                height: 100
            }
        }
    }

    EditProfilePasswordSheet {
        id: passwordSheet

        snackBar: snack
    }
    EditProfileDeleteSheet {
        id: deleteSheet

        snackBar: snack
    }
    AvatarPickerSheet {
        id: pickerSheet
    }

    // Tab through the name, the username and the bio in reading order; Enter in a one-line
    // field saves, as the form's one action (the bio keeps Return for its new line).
    FormKeys {
        fields: [nameRow.editor, usernameRow.editor, bioEdit]
        submitOnEnter: true
        onSubmitted: {
            if (!form.saving)
                form.save();
        }
    }

    KitSnackBar {
        objectName: "editProfileSnackBar"
        textName: "editProfileSnackText"
        text: snack.text
        shown: snack.shown
        // The password and account sheets' messages sit on their dark grey.
        color: "#141414"
        onClosed: snack.hide()
    }
}
