import QtQuick
import Nivra

// The room player: the room's video with the brightness and loading veils, the error panel,
// the seek preview, the shared controls overlay in the room's look (the host's buttons, or a
// guest's badge) and the connection indicator under its timeline. Behaviour lives in
// WatchPartyPlayerScreenState; the room comes from the app's watch-party provider, or from
// `room` when the provider has none. The lobby shows it in its own place while the user is in a
// room, one screen per room, so that another room starts afresh:
//   Repeater {
//       model: AppState.watchParty.isInRoom ? ["player_" + AppState.watchParty.roomId] : []
//       delegate: WatchPartyPlayerScreen { width: lobby.width; height: lobby.height; room: AppState.watchParty.room }
//   }
Item {
    id: page

    objectName: "watchPartyPlayerScreen"

    // The room the screen was opened with (a room record as a map); optional.
    property var room: ({})
    readonly property alias roomState: roomState
    readonly property color lightVeil: Qt.rgba(0, 0, 0, 0.54)

    // The room was left from the error panel.
    signal exitRequested()

    WatchPartyPlayerScreenState {
        id: roomState

        objectName: "watchPartyPlayerState"
        room: page.room
        shown: page.visible
        onExitRequested: page.exitRequested()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    VideoView {
        id: video

        objectName: "roomVideo"
        anchors.fill: parent
        visible: !roomState.hasError
        engine: roomState.engine
    }

    // The simulated brightness darkens the video alone.
    Rectangle {
        objectName: "roomBrightnessVeil"
        anchors.fill: parent
        visible: roomState.controls.brightness < 1
        color: "black"
        opacity: 1 - roomState.controls.brightness
    }

    // The subtitles in the user's style, 40 px higher while the controls show.
    SubtitleOverlay {
        objectName: "roomSubtitleLayer"
        anchors.fill: parent
        visible: !roomState.hasError
        subtitles: roomState.subtitles
        videoItem: video
        controlsVisible: roomState.controls.controlsVisible
    }

    // Taps toggle the controls (a double tap also plays or pauses for the host); vertical drags
    // set brightness (left half) or volume; the host's horizontal swipe previews a seek (180 s
    // per window width) and seeks on release. Nothing here while locked.
    MouseArea {
        id: gestures

        objectName: "roomVideoGestures"
        anchors.fill: parent
        enabled: !roomState.hasError && !roomState.controls.locked
        preventStealing: true
        onPressed: mouse => {
            const p = mapToItem(null, mouse.x, mouse.y);
            roomState.controls.videoPressed(p.x, p.y);
        }
        onPositionChanged: mouse => {
            const p = mapToItem(null, mouse.x, mouse.y);
            roomState.controls.videoMoved(p.x, p.y, page.Window.width > 0 ? page.Window.width : page.width,
                                 page.Window.height > 0 ? page.Window.height : page.height);
        }
        onReleased: roomState.controls.videoReleased()
        onCanceled: roomState.controls.videoCanceled()
    }

    Rectangle {
        objectName: "roomLoadingVeil"
        anchors.fill: parent
        visible: roomState.isBuffering && !roomState.hasError
        color: page.lightVeil

        SplashSpinner {
            anchors.centerIn: parent
            width: 40
            height: 40
        }
    }

    // The previewed target of a swipe or a timeline drag.
    Rectangle {
        objectName: "roomSeekPreview"
        visible: roomState.controls.seekDragging && !roomState.hasError
        anchors.horizontalCenter: parent.horizontalCenter
        // A little below the middle: under the centre controls, over the picture's heart.
        y: parent.height * 0.5 + 56
        width: bubbleText.implicitWidth + 28
        height: 40
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.7)

        Text {
            id: bubbleText

            anchors.centerIn: parent
            text: roomState.controls.timeText(roomState.controls.seekDragMs)
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    // ---- controls ----
    Item {
        id: controlsLayer

        objectName: "roomControls"
        anchors.fill: parent
        visible: roomState.controls.controlsVisible && !roomState.hasError
        opacity: roomState.controls.controlsShown ? 1 : 0

        Behavior on opacity {
            NumberAnimation { duration: 300 }
        }

        // A soft shade under the top bar.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 120
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.7) }
                GradientStop { position: 1; color: "transparent" }
            }
        }

        // A soft shade under the bottom bar.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 160
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.75) }
            }
        }

        // The shared controls in the room's look: a taller top bar whose title block also says
        // LIVE and who is in, the copy-link pill first and chat and members before full screen,
        // the seek buttons and episodes for the host alone and a badge for a guest instead.
        PlayerControlsOverlay {
            id: overlay

            anchors.fill: parent
            controls: roomState.controls
            namePrefix: "room"
            topBarTop: 12
            // The left end is kept free for the lock button.
            topBarLeft: 72
            topBarRight: 16
            topBarHeight: 48
            subtitlesAvailable: true
            marksOpenPanels: true
            subtitleSheetOpen: roomState.isSubtitleModalOpen
            hasPreviousEpisode: roomState.isHost && roomState.isSeries && roomState.hasPrevEpisode
            hasNextEpisode: roomState.isHost && roomState.isSeries && roomState.hasNextEpisode
            seekButtonsShown: roomState.isHost
            playGlyphSize: 42
            playSwapFades: true
            showsLevel: false
            showsPickers: false
            // Over the connection row.
            timelineBottom: 12 + 26 + 2 + 2
            timeline {
                interactive: roomState.isHost
                dragDistance: 0
                playedGradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accentLight }
                    GradientStop { position: 0.45; color: Theme.accent }
                    GradientStop { position: 1; color: Theme.accentDeep }
                }
                thumbBorderWidth: 0
                tipLift: 40
                tipTextColor: "white"
                timesGap: 2
                timesWeight: Font.Normal
                durationColor: Qt.rgba(1, 1, 1, 0.7)
            }
            titleContent: Column {
                width: parent.width
                spacing: 4

                Row {
                    anchors.right: parent.right
                    layoutDirection: Qt.RightToLeft
                    spacing: 8
                    width: parent.width

                    Text {
                        objectName: "roomTitle"
                        width: Math.min(implicitWidth, parent.width - (episodeChip.visible ? episodeChip.width + 8 : 0))
                        text: roomState.titleText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 16
                        font.weight: Font.Bold
                    }
                    Rectangle {
                        id: episodeChip

                        objectName: "roomEpisodeChip"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: roomState.episodeChipText.length > 0
                        width: chipText.implicitWidth + 14
                        height: 20
                        radius: 6
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.85)

                        Text {
                            id: chipText

                            anchors.centerIn: parent
                            text: roomState.episodeChipText
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pixelSize: 11
                            font.weight: Font.Bold
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    layoutDirection: Qt.RightToLeft
                    spacing: 8

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: liveText.implicitWidth + 10
                        height: 16
                        radius: 4
                        color: "#E53935"

                        Text {
                            id: liveText

                            anchors.centerIn: parent
                            text: "LIVE"
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: Theme.latinFamily
                            font.pixelSize: 10
                            font.weight: Font.Bold
                        }
                    }
                    Text {
                        objectName: "roomMembersCount"
                        anchors.verticalCenter: parent.verticalCenter
                        text: roomState.membersText
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.8)
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                    }
                }
            }
            leadingButtons: Rectangle {
                id: copyPill

                objectName: "roomCopyLink"
                width: pillRow.implicitWidth + 24
                height: 34
                radius: 17
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accentLight }
                    GradientStop { position: 1; color: Theme.accent }
                }

                Row {
                    id: pillRow

                    anchors.centerIn: parent
                    layoutDirection: Qt.RightToLeft
                    spacing: 6

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyphName: "link"
                        size: 14
                        color: "black"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "کپی لینک"
                        textFormat: Text.PlainText
                        color: "black"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                }
                TapHandler {
                    cursorShape: Qt.PointingHandCursor
                    onTapped: roomState.copyRoomLink()
                }
            }
            trailingButtons: [
                PlayerCircleButton {
                    objectName: "roomChatButton"
                    glyph: 0xE4E5
                    active: roomState.isChatOpen
                    onTapped: roomState.toggleChat()

                    Rectangle {
                        objectName: "roomUnreadDot"
                        visible: roomState.hasUnreadChat && !roomState.isChatOpen
                        x: parent.width - width - 1
                        y: 1
                        width: 10
                        height: 10
                        radius: 5
                        color: "#FF3B30"
                    }
                },
                PlayerCircleButton {
                    objectName: "roomMembersButton"
                    glyphName: "users"
                    active: roomState.isMembersOpen
                    onTapped: roomState.toggleMembers()
                }
            ]
            centreExtras: [
                Item { width: roomState.isHost ? 0 : 16; height: 1 },
                Rectangle {
                    objectName: "roomGuestBadge"
                    visible: !roomState.isHost
                    width: badgeRow.implicitWidth + 20
                    height: 30
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.6)

                    Row {
                        id: badgeRow

                        anchors.centerIn: parent
                        spacing: 6
                        layoutDirection: Qt.RightToLeft

                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            glyphName: "lock"
                            size: 14
                            color: "white"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "فقط مدیر کنترل می‌کند"
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pixelSize: 13
                        }
                    }
                }
            ]
            onBackClicked: roomState.minimizeRoom()
            onSubtitleButtonClicked: roomState.openSubtitleModal()
            onPreviousEpisodeClicked: roomState.goToPrevEpisode()
            onNextEpisodeClicked: roomState.goToNextEpisode()
        }

        // ---- under the timeline: the connection indicator at the far (left) end ----
        Item {
            objectName: "roomBottomBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.bottomMargin: 12
            height: 26
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true

            Row {
                objectName: "roomConnection"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyphName: "wifi"
                    size: 14
                    color: roomState.isConnected ? "#34D058" : "#FF453A"
                }
                Text {
                    objectName: "roomConnectionText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: roomState.isConnected ? "متصل" : "قطع"
                    textFormat: Text.PlainText
                    color: roomState.isConnected ? "#34D058" : "#FF453A"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
            }
        }
    }

    // ---- the level indicator ----
    PlayerLevelIndicator {
        objectName: "roomLevelIndicator"
        textObjectName: "roomLevelText"
        visible: roomState.controls.levelShown && !roomState.hasError
        y: page.height / 2 - height / 2
        controls: roomState.controls
    }

    // ---- the speed and audio popups beside their buttons, over a catcher that closes them ----
    MouseArea {
        objectName: "roomPopupCatcher"
        anchors.fill: parent
        visible: controlsLayer.visible && (roomState.controls.speedPickerOpen || roomState.controls.audioPickerOpen)
        onClicked: roomState.controls.closePickers()
    }
    PlayerSpeedPicker {
        objectName: "roomSpeedPicker"
        visible: controlsLayer.visible && roomState.controls.speedPickerOpen && overlay.speedButton.width > 0
        x: visible ? roomState.controls.pickerLeft(overlay.speedButton.mapToItem(page, 0, 0).x, overlay.speedButton.width, width, page.width, 12) : 0
        y: visible ? overlay.speedButton.mapToItem(page, 0, 0).y : 0
        options: roomState.controls.speedOptions
        current: roomState.controls.speed
        onSelected: rate => roomState.controls.setSpeed(rate)
        onCloseRequested: roomState.controls.closePickers()
    }
    PlayerAudioPicker {
        objectName: "roomAudioPicker"
        visible: controlsLayer.visible && roomState.controls.audioPickerOpen && overlay.audioButton.visible && overlay.audioButton.width > 0
        x: visible ? roomState.controls.pickerLeft(overlay.audioButton.mapToItem(page, 0, 0).x, overlay.audioButton.width, width, page.width, 20) : 0
        y: visible ? overlay.audioButton.mapToItem(page, 0, 0).y : 0
        tracks: roomState.controls.audioTracks
        currentId: roomState.controls.currentAudioTrackId
        onSelected: id => roomState.controls.selectAudioTrack(id)
        onCloseRequested: roomState.controls.closePickers()
    }

    // ---- the lock, top left: with the controls while unlocked; while locked it shows for 2 s
    // after each movement and takes taps even when it cannot be seen. A side panel covers it,
    // and the panel's close button lies over it: a tap there must not lock the player too ----
    PlayerLockButton {
        objectName: "roomLockButton"
        x: 16
        y: 17
        visible: !roomState.hasError
        enabled: !roomState.isChatOpen && !roomState.isMembersOpen && (roomState.controls.locked || roomState.controls.controlsVisible)
        locked: roomState.controls.locked
        opacity: roomState.controls.locked ? (roomState.controls.lockButtonShown ? 1 : 0) : controlsLayer.opacity
        onTapped: roomState.controls.toggleLock()

        Behavior on opacity {
            enabled: roomState.controls.locked
            NumberAnimation { duration: 160 }
        }
    }

    // ---- a scrim under the side panels: any tap closes them ----
    MouseArea {
        objectName: "roomPanelScrim"
        anchors.fill: parent
        visible: roomState.isChatOpen || roomState.isMembersOpen
        onClicked: roomState.closePanels()
    }

    // ---- the side panels: always in the stack, slid out of view while closed ----
    ChatPanel {
        objectName: "roomChatPanel"
        roomState: roomState
        isOpen: roomState.isChatOpen
        onCloseRequested: roomState.closePanels()
    }
    MembersPanel {
        objectName: "roomMembersPanel"
        roomState: roomState
        isOpen: roomState.isMembersOpen
        onCloseRequested: roomState.closePanels()
        onKickRequested: (userId, username) => {
            kickDialog.userId = userId;
            kickDialog.question = roomState.membersPanel.kickQuestion(username);
            kickDialog.open = true;
        }
    }
    ConfirmRemoveDialog {
        id: kickDialog

        property double userId: -1

        namePrefix: "roomKick"
        anchors.fill: parent
        danger: true
        heading: "اخراج کاربر"
        confirmText: "اخراج"
        onAnswered: confirmed => {
            kickDialog.open = false;
            if (confirmed)
                roomState.membersPanel.kick(kickDialog.userId);
        }
    }

    // ---- error panel ----
    Rectangle {
        objectName: "roomErrorPanel"
        anchors.fill: parent
        visible: roomState.hasError
        color: "#0A0A0A"

        // The panel takes every pointer event over the video.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 460)
            spacing: 14

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 0xE717
                size: 56
                color: "#EF4444"
            }
            Text {
                width: parent.width
                text: "خطا در پخش ویدیو"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Text {
                objectName: "roomErrorText"
                width: parent.width
                text: roomState.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: "#B3B3B3"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                layoutDirection: Qt.RightToLeft
                LayoutMirroring.enabled: false

                MetallicButton {
                    objectName: "roomRetryButton"
                    width: 150
                    label: "تلاش دوباره"
                    primary: true
                    onTapped: roomState.retry()
                }
                MetallicButton {
                    objectName: "roomExitButton"
                    width: 150
                    label: "خروج"
                    primary: false
                    onTapped: roomState.exitRoom()
                }
            }
        }
    }

    // ---- the subtitle settings, over everything but the room's end ----
    SubtitleSheet {
        objectName: "roomSubtitleSheet"
        anchors.fill: parent
        subtitles: roomState.subtitles
        slideDuration: 260
    }

    // The mouse back and forward buttons minimise the room from anywhere on the screen (the
    // shell leaves them alone inside a room); the left button passes to the items below.
    MouseArea {
        objectName: "roomSideButtons"
        anchors.fill: parent
        acceptedButtons: Qt.BackButton | Qt.ForwardButton
        onPressed: roomState.sideButtonPressed()
    }

    // Pointer movement anywhere wakes the controls (or shows the lock button while locked).
    HoverHandler {
        objectName: "roomHover"
        cursorShape: Qt.ArrowCursor
        onPointChanged: roomState.controls.pointerMoved(point.position.x, point.position.y)
    }
}
