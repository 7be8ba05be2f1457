import QtQuick
import Nivra

// The title player (route "/player"): the video, the brightness veil, the loading veil, the
// error panel, the gestures on the video, the controls overlay, the lock and the resume dialog.
// Behaviour lives in PlayerScreenState and its two pieces: the playback session (the video, the
// loading and error state) and the controls state (controls, gestures, levels, keys).
Item {
    id: page

    objectName: "playerScreen"

    // Pointer movement anywhere on the screen wakes the controls (or, locked, the lock button).
    HoverHandler {
        onPointChanged: {
            if (point.pressedButtons !== Qt.NoButton)
                return;
            const p = page.mapToItem(null, point.position.x, point.position.y);
            page.controls.pointerMoved(p.x, p.y);
        }
    }

    // The "/player" route argument: a Movie, or the argument map.
    property var routeArgument
    readonly property alias playerState: playerState
    readonly property PlaybackSession session: playerState.session
    readonly property PlayerControlsState controls: playerState.controls
    // Black over the video: light under the spinner and the play button, heavy under a panel.
    readonly property color lightVeil: Qt.rgba(0, 0, 0, 0.54)
    readonly property color heavyVeil: Qt.rgba(0, 0, 0, 0.85)

    PlayerScreenState {
        id: playerState

        objectName: "playerState"
        routeArgument: page.routeArgument
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    VideoView {
        id: video

        objectName: "playerVideo"
        anchors.fill: parent
        engine: page.session.engine
    }

    // The simulated brightness: darkens the video alone; input passes through.
    Rectangle {
        objectName: "playerBrightnessVeil"
        anchors.fill: parent
        visible: page.controls.brightness < 1
        color: "black"
        opacity: 1 - page.controls.brightness
    }

    SubtitleOverlay {
        objectName: "playerSubtitles"
        anchors.fill: parent
        subtitles: playerState.subtitles
        videoItem: video
        // Lifted above the timeline while the controls show.
        controlsVisible: page.controls.controlsShown && !page.session.hasError && !page.session.isLoading
    }

    // Loading or waiting for data.
    Rectangle {
        objectName: "playerLoadingVeil"
        anchors.fill: parent
        visible: page.session.isLoading || page.session.isBuffering
        color: page.lightVeil

        SplashSpinner {
            anchors.centerIn: parent
            width: 40
            height: 40
        }
    }

    // The error panel.
    Rectangle {
        objectName: "playerErrorPanel"
        anchors.fill: parent
        visible: page.session.hasError
        color: page.heavyVeil

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 460)
            spacing: 16

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 0xE717
                size: 56
                color: "#EF4444"
            }
            Text {
                objectName: "playerErrorText"
                width: parent.width
                text: page.session.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pixelSize: 15
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                layoutDirection: Qt.RightToLeft
                LayoutMirroring.enabled: false

                MetallicButton {
                    objectName: "playerRetryButton"
                    width: 160
                    label: "تلاش مجدد"
                    primary: true
                    onTapped: playerState.retry()
                }
                MetallicButton {
                    objectName: "playerCopyLinkButton"
                    width: 160
                    label: "کپی لینک"
                    primary: false
                    onTapped: playerState.copyLink()
                }
            }
        }
    }

    // Taps and drags anywhere on the video, sorted by the controls' drag classifier: a tap
    // toggles the controls (a second one within 300 ms also play/pause), a horizontal drag
    // previews a seek, a vertical one changes the brightness (left half) or the volume (right
    // half). Nothing while locked.
    MouseArea {
        id: videoGestures

        objectName: "playerVideoGestures"
        anchors.fill: parent
        enabled: !page.controls.locked && !page.session.hasError && !page.session.isLoading
        preventStealing: true
        onPressed: mouse => {
            const p = mapToItem(null, mouse.x, mouse.y);
            page.controls.videoPressed(p.x, p.y);
        }
        onPositionChanged: mouse => {
            const p = mapToItem(null, mouse.x, mouse.y);
            page.controls.videoMoved(p.x, p.y, page.Window.width > 0 ? page.Window.width : page.width,
                                     page.Window.height > 0 ? page.Window.height : page.height);
        }
        onReleased: page.controls.videoReleased()
        onCanceled: page.controls.videoCanceled()
    }

    // The previewed target of a seek drag, a little below the middle.
    Rectangle {
        objectName: "playerSeekPreview"
        visible: page.controls.seekDragging
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.79 - height / 2
        width: previewText.implicitWidth + 24
        height: 32
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.7)

        Text {
            id: previewText

            anchors.centerIn: parent
            text: page.controls.timeText(page.controls.seekDragMs)
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 14
            font.weight: Font.Bold
        }
    }

    PlayerControlsOverlay {
        id: controlsOverlay

        objectName: "playerControls"
        anchors.fill: parent
        controls: page.controls
        title: playerState.title
        badge: playerState.episodeBadge
        visible: !page.session.hasError && !page.session.isLoading && page.controls.controlsVisible
        opacity: page.controls.controlsShown ? 1 : 0
        hasPreviousEpisode: playerState.episodes.hasPrevious
        hasNextEpisode: playerState.episodes.hasNext
        subtitlesAvailable: true
        onBackClicked: playerState.leave()
        onSubtitleButtonClicked: playerState.subtitles.openSheet()
        onPreviousEpisodeClicked: playerState.episodes.previous()
        onNextEpisodeClicked: playerState.episodes.next()

        Behavior on opacity {
            NumberAnimation { duration: 160 }
        }
    }

    PlayerLockButton {
        objectName: "playerLockButton"
        x: 12
        y: 4
        visible: !page.session.hasError && !page.session.isLoading
        enabled: page.controls.lockButtonShown
        locked: page.controls.locked
        opacity: page.controls.lockButtonShown ? 1 : 0
        onTapped: page.controls.toggleLock()

        Behavior on opacity {
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
    }

    // The resume dialog takes all pointer input over the player.
    Rectangle {
        objectName: "playerResumeDialog"
        anchors.fill: parent
        visible: playerState.showResumeDialog
        color: page.heavyVeil

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: function (wheel) { wheel.accepted = true; }
        }

        Rectangle {
            anchors.centerIn: parent
            width: 360
            height: dialogColumn.implicitHeight + 48
            radius: Theme.cardRadius
            color: Theme.surface
            border.color: Theme.hairline
            border.width: 1

            Column {
                id: dialogColumn

                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 14

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64
                    height: 64
                    radius: 32
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.accentLight }
                        GradientStop { position: 0.45; color: Theme.accent }
                        GradientStop { position: 1; color: Theme.accentDeep }
                    }

                    KitIcon {
                        anchors.centerIn: parent
                        glyph: 0xEE6C
                        solid: true
                        size: 30
                        color: Theme.windowBackground
                    }
                }
                Text {
                    width: parent.width
                    text: "ادامه تماشا"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.textPrimary
                    font.family: Theme.persianFamily
                    font.pixelSize: 18
                    font.weight: Font.ExtraBold
                }
                Text {
                    objectName: "playerResumeText"
                    width: parent.width
                    text: playerState.resumeText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: "#B3B3B3"
                    font: Theme.bodyMedium
                }
                Item {
                    width: parent.width
                    height: 4
                }
                Row {
                    width: parent.width
                    spacing: 12
                    layoutDirection: Qt.RightToLeft
                    LayoutMirroring.enabled: false

                    MetallicButton {
                        objectName: "playerResumeContinue"
                        width: (parent.width - 12) / 2
                        label: "ادامه"
                        primary: true
                        onTapped: playerState.resumeContinue()
                    }
                    MetallicButton {
                        objectName: "playerResumeRestart"
                        width: (parent.width - 12) / 2
                        label: "از اول"
                        primary: false
                        onTapped: playerState.resumeFromStart()
                    }
                }
            }
        }
    }

    SubtitleSheet {
        anchors.fill: parent
        subtitles: playerState.subtitles
    }
}
