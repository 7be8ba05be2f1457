pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// Tab 1, the rooms lobby: the header, the hero card with "ساخت روم" and "پیوستن به روم", the
// three steps and this device's open rooms; while the user is inside a room, the
// room player in its place. Behaviour lives in NivraTogetherScreenState.
Item {
    id: page

    objectName: "nivraTogetherScreen"

    // The shell keeps the lobby alive across tab switches: its lists, counts and timers stay.
    readonly property bool keepAlive: true
    readonly property alias lobbyState: lobby
    // The shell's navigation bar floats over the top of a wide window.
    readonly property real shellBar: Kit.useDesktopLayout(page.width) ? 84 : 0
    readonly property real contentWidth: page.width >= 800 ? Math.min(600, page.width - 32) : page.width - 32
    property LobbyJoinSheet joinSheet: null
    property CreateRoomScreen createRoomScreen: null

    function openJoinSheet() {
        if (page.joinSheet)
            return;
        page.joinSheet = joinSheetComponent.createObject(page);
        page.joinSheet.openSheet(null);
    }
    function openCreateRoom() {
        if (page.createRoomScreen)
            return;
        // Over the whole window, the navigation bars included, below the toast.
        const host = page.Window.window ? page.Window.window.contentItem : page;
        page.createRoomScreen = createRoomComponent.createObject(host, {z: 400});
    }

    NivraTogetherScreenState {
        id: lobby
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    SkeletonRoomCards {
        objectName: "lobbySkeleton"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        topInset: 80 + page.shellBar
        visible: lobby.page === "skeleton" || lobby.page === "loading"
    }

    // The room player while the user is inside a room, one per room (keyed by the room), so
    // that another room starts afresh instead of inheriting the last one's engine and timers.
    Repeater {
        model: lobby.page === "player" ? [lobby.playerKey] : []

        delegate: WatchPartyPlayerScreen {
            required property string modelData

            objectName: modelData
            width: page.width
            height: page.height
            // The player has left the room by then; this clears what a failed leave kept.
            onExitRequested: lobby.leaveRoom()
        }
    }

    Item {
        id: lobbyPage

        objectName: "lobbyPage"
        anchors.fill: parent
        visible: lobby.page === "lobby"
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        AmbientDecor {
            objectName: "lobbyAmbient"
            anchors.fill: parent
            intensity: 0.8
            zones: ["bottomRight", "topLeft"]
        }

        Flickable {
            id: flick

            objectName: "lobbyList"
            anchors.fill: parent
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: content

                width: flick.width
                topPadding: 16 + page.shellBar
                spacing: 22

                // Header: the feature's tile and title at the right, the user's avatar at the left.
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: page.width - 32
                    height: 48

                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        layoutDirection: Qt.RightToLeft
                        spacing: 12

                        Rectangle {
                            width: 40
                            height: 40
                            radius: 12
                            gradient: Gradient {
                                GradientStop { position: 0; color: "#C4B0FD" }
                                GradientStop { position: 0.45; color: "#A78BFA" }
                                GradientStop { position: 1; color: "#7C3AED" }
                            }

                            KitIcon {
                                anchors.centerIn: parent
                                glyphName: "users"
                                size: 18
                                color: "black"
                            }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2

                            Text {
                                anchors.right: parent.right
                                text: "پلی‌روم"
                                textFormat: Text.PlainText
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pixelSize: 20
                                font.weight: Font.Black
                            }
                            Text {
                                anchors.right: parent.right
                                text: "با دوستات فیلم ببین"
                                textFormat: Text.PlainText
                                color: "#9A9AA2"
                                font.family: Theme.persianFamily
                                font.pixelSize: 12
                            }
                        }
                    }
                    Rectangle {
                        objectName: "lobbyAvatar"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44
                        radius: 22
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#C4B0FD" }
                            GradientStop { position: 0.45; color: "#A78BFA" }
                            GradientStop { position: 1; color: "#7C3AED" }
                        }

                        Text {
                            anchors.centerIn: parent
                            visible: !avatar.ready
                            text: lobby.avatarLetter
                            textFormat: Text.PlainText
                            color: "black"
                            font.family: Theme.persianFamily
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                        RoundedImage {
                            id: avatar

                            anchors.fill: parent
                            radius: 22
                            decodeWidth: 132
                            url: lobby.avatarUrl
                        }
                        TapHandler {
                            cursorShape: Qt.PointingHandCursor
                            onTapped: lobby.openProfile()
                        }
                    }
                }

                // Hero card.
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: page.contentWidth
                    height: hero.implicitHeight + 40
                    radius: 24
                    color: "#111114"
                    border.width: 1
                    border.color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.22)

                    Column {
                        id: hero

                        x: 20
                        y: 20
                        width: parent.width - 40
                        spacing: 12

                        Rectangle {
                            anchors.right: parent.right
                            width: heroBadge.implicitWidth + 20
                            height: 26
                            radius: 13
                            color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.15)

                            Text {
                                id: heroBadge

                                anchors.centerIn: parent
                                text: "تماشای گروهی"
                                textFormat: Text.PlainText
                                color: Theme.accent
                                font.family: Theme.persianFamily
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignRight
                            text: "فیلم رو انتخاب کن و\nبا دوستات همزمان تماشا کن"
                            textFormat: Text.PlainText
                            lineHeight: 1.3
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pixelSize: 22
                            font.weight: Font.Black
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.WordWrap
                            text: "چت کن و لذت ببر. کافیه یه روم بسازی، لینک دعوت رو بفرستی و فیلم رو با هم ببینید."
                            textFormat: Text.PlainText
                            lineHeight: 1.5
                            color: "#A0A0A8"
                            font.family: Theme.persianFamily
                            font.pixelSize: 13
                        }
                        MetallicButton {
                            objectName: "createRoomButton"
                            width: parent.width
                            height: 52
                            label: "ساخت روم"
                            onTapped: page.openCreateRoom()
                        }
                        MetallicButton {
                            objectName: "joinRoomButton"
                            width: parent.width
                            height: 48
                            label: "پیوستن به روم"
                            primary: false
                            onTapped: page.openJoinSheet()
                        }
                    }
                }

                // The three steps.
                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: page.contentWidth
                    spacing: 14

                    Text {
                        anchors.right: parent.right
                        text: "چطور کار می‌کنه؟"
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 16
                        font.weight: Font.Bold
                    }
                    Row {
                        id: steps

                        readonly property real tileWidth: (width - 2 * 36) / 3

                        width: parent.width
                        layoutDirection: Qt.RightToLeft

                        Repeater {
                            model: [{n: "۱", caption: "انتخاب فیلم", icon: "film"},
                                    {n: "۲", caption: "دعوت دوستات", icon: "share"},
                                    {n: "۳", caption: "همزمان تماشا", icon: "play"}]

                            Row {
                                id: step

                                required property var modelData
                                required property int index

                                layoutDirection: Qt.RightToLeft

                                Column {
                                    width: steps.tileWidth
                                    spacing: 8

                                    Item {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        width: 56
                                        height: 56

                                        Rectangle {
                                            anchors.fill: parent
                                            radius: 16
                                            color: "#16161A"
                                            border.width: 1
                                            border.color: Theme.border

                                            KitIcon {
                                                anchors.centerIn: parent
                                                glyphName: step.modelData.icon
                                                size: 20
                                                color: Theme.accent
                                            }
                                        }
                                        Rectangle {
                                            anchors.right: parent.right
                                            anchors.top: parent.top
                                            anchors.rightMargin: -4
                                            anchors.topMargin: -4
                                            width: 20
                                            height: 20
                                            radius: 10
                                            color: Theme.accent

                                            Text {
                                                anchors.centerIn: parent
                                                text: step.modelData.n
                                                textFormat: Text.PlainText
                                                color: "black"
                                                font.family: Theme.persianFamily
                                                font.pixelSize: 11
                                                font.weight: Font.Bold
                                            }
                                        }
                                    }
                                    Text {
                                        width: parent.width
                                        horizontalAlignment: Text.AlignHCenter
                                        text: step.modelData.caption
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: "#C8C8D0"
                                        font.family: Theme.persianFamily
                                        font.pixelSize: 12
                                    }
                                }
                                // The connector of three dots to the next step.
                                Row {
                                    visible: step.index < 2
                                    width: 36
                                    height: 56
                                    spacing: 5
                                    leftPadding: 7

                                    Repeater {
                                        model: 3

                                        Rectangle {
                                            y: 26
                                            width: 4
                                            height: 4
                                            radius: 2
                                            color: "#44444C"
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // The rooms section; left out when it has no card.
                Column {
                    objectName: "roomsSection"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: page.contentWidth
                    spacing: 10
                    visible: lobby.rooms.length > 0

                    Item {
                        width: parent.width
                        height: 36

                        Text {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "پلی‌روم‌های فعال"
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pixelSize: 16
                            font.weight: Font.Bold
                        }
                        Rectangle {
                            id: closeAll

                            objectName: "closeAllButton"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: closeAllText.implicitWidth + 24
                            height: 30
                            radius: 15
                            color: Qt.rgba(0xEF / 255, 0x44 / 255, 0x44 / 255, closeAllHover.hovered ? 0.22 : 0.1)
                            border.width: 1
                            border.color: Qt.rgba(0xEF / 255, 0x44 / 255, 0x44 / 255, closeAllHover.hovered ? 0.6 : 0.3)

                            Behavior on color { ColorAnimation { duration: 180 } }
                            Behavior on border.color { ColorAnimation { duration: 180 } }

                            Text {
                                id: closeAllText

                                objectName: "closeAllText"
                                anchors.centerIn: parent
                                text: lobby.closeAllText
                                textFormat: Text.PlainText
                                color: "#F87171"
                                font.family: Theme.persianFamily
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                            HoverHandler {
                                id: closeAllHover

                                cursorShape: Qt.PointingHandCursor
                            }
                            TapHandler {
                                onTapped: lobby.askCloseAll()
                            }
                        }
                    }
                    Repeater {
                        model: lobby.rooms

                        LobbyRoomCard {
                            required property var modelData
                            required property int index

                            objectName: "roomCard" + index
                            width: parent.width
                            room: modelData
                            onContinueTapped: lobby.continueRoom(modelData.roomId)
                            onCloseTapped: lobby.askClose(modelData.roomId)
                        }
                    }
                }

                Item {
                    width: 1
                    height: 120
                }
            }
        }
    }

    ConfirmRemoveDialog {
        objectName: "closeRoomDialog"
        namePrefix: "closeRoom"
        anchors.fill: parent
        z: 10
        danger: true
        open: lobby.dialog === "one"
        heading: "بستن پلی‌روم"
        question: "این پلی‌روم برای همه‌ی اعضا کامل بسته بشه و از لیست «پلی‌روم‌های فعال» حذف می‌شه؟\n\nبعد از بستن، دیگر کسی نمی‌تونه وارد همین روم بشه و برای ادامه باید پلی‌روم جدیدی ساخته بشه."
        confirmText: "بستن روم"
        onAnswered: confirmed => lobby.answerDialog(confirmed)
    }
    ConfirmRemoveDialog {
        namePrefix: "closeAll"
        anchors.fill: parent
        z: 10
        danger: true
        open: lobby.dialog === "all"
        heading: "بستن همه‌ی پلی‌روم‌ها"
        question: "مطمئنی همه‌ی پلی‌روم‌های این بخش برای همه‌ی اعضا بسته بشن و از لیست «پلی‌روم‌های فعال» حذف بشن؟\n\nاین کار قابل بازگشت نیست؛ برای تماشای گروهی جدید باید پلی‌روم جدید ساخته بشه."
        confirmText: "بله، همه رو ببند"
        onAnswered: confirmed => lobby.answerDialog(confirmed)
    }

    KitSnackBar {
        objectName: "lobbySnackBar"
        text: lobby.snack.text
        shown: lobby.snack.shown
        danger: lobby.snack.danger
        onClosed: lobby.snack.hide()
    }

    Component {
        id: joinSheetComponent

        LobbyJoinSheet {
            id: sheet

            lobbyState: lobby
            onClosed: {
                page.joinSheet = null;
                sheet.destroy();
            }
        }
    }
    Component {
        id: createRoomComponent

        CreateRoomScreen {
            id: screen

            onClosed: {
                page.createRoomScreen = null;
                screen.destroy();
            }
        }
    }
}
