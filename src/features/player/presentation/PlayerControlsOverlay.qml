import QtQuick
import Nivra

// The controls over the playing video: the top bar (back, title and episode badge, speed,
// subtitles, audio tracks, volume, brightness, full screen), the centre row (episodes, ten
// seconds back and forward, play/pause), the level indicator, the timeline and the pickers.
// Laid out physically (not mirrored): the right edge is where a right-to-left reader starts.
// Subtitles and episode switching belong to their own parts; this overlay only offers their
// buttons and reports the taps.
Item {
    id: root

    required property PlayerScreenState playerState
    property bool hasPreviousEpisode: false
    property bool hasNextEpisode: false
    property bool subtitlesAvailable: false
    readonly property alias speedButton: speedButton
    readonly property alias audioButton: audioButton

    signal subtitleButtonClicked()
    signal previousEpisodeClicked()
    signal nextEpisodeClicked()

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // ---- top bar ----
    Item {
        id: topBar

        objectName: "playerTopBar"
        anchors.top: parent.top
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.leftMargin: 56
        anchors.right: parent.right
        anchors.rightMargin: 12
        height: 38

        PlayerCircleButton {
            id: backButton

            objectName: "playerBackButton"
            anchors.right: parent.right
            glyph: 0xE08F
            onTapped: root.playerState.leave()
        }
        Row {
            id: titleBlock

            anchors.right: backButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 8
            readonly property real room: backButton.x - 12 - (buttons.x + buttons.width) - 8

            Text {
                objectName: "playerTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, titleBlock.room - (badge.visible ? badge.width + 8 : 0)))
                text: root.playerState.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Rectangle {
                id: badge

                anchors.verticalCenter: parent.verticalCenter
                visible: root.playerState.episodeBadge.length > 0
                width: badgeText.implicitWidth + 14
                height: 22
                radius: 11
                color: Qt.rgba(0, 0, 0, 0.5)
                border.color: Theme.accent
                border.width: 1

                Text {
                    id: badgeText

                    anchors.centerIn: parent
                    text: root.playerState.episodeBadge
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
            }
        }
        Row {
            id: buttons

            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 8

            PlayerCircleButton {
                id: speedButton

                objectName: "playerSpeedButton"
                glyphName: "tachometer-fast"
                onTapped: root.playerState.toggleSpeedPicker()
            }
            PlayerCircleButton {
                objectName: "playerSubtitleButton"
                visible: root.subtitlesAvailable
                glyphName: "subtitles"
                onTapped: root.subtitleButtonClicked()
            }
            PlayerCircleButton {
                id: audioButton

                objectName: "playerAudioButton"
                visible: root.playerState.audioButtonShown
                glyphName: "waveform"
                onTapped: root.playerState.toggleAudioPicker()
            }
            PlayerLevelGroup {
                objectName: "playerVolume"
                glyphName: root.playerState.muted ? "volume-mute" : "volume"
                from: 0
                to: 100
                value: root.playerState.muted ? 0 : Math.min(Math.max(root.playerState.volume, 0), 100)
                onEntered: root.playerState.levelGroupEntered()
                onDragStarted: root.playerState.volumeSliderStarted()
                onMoved: v => root.playerState.volumeSliderMoved(v)
                onReleased: v => root.playerState.volumeSliderReleased(v)
                onButtonTapped: root.playerState.toggleMute()
            }
            PlayerLevelGroup {
                objectName: "playerBrightness"
                glyphName: "brightness"
                from: 0
                to: 1
                value: root.playerState.brightness
                onEntered: root.playerState.levelGroupEntered()
                onDragStarted: root.playerState.brightnessSliderStarted()
                onMoved: v => root.playerState.brightnessSliderMoved(v)
                onReleased: v => root.playerState.brightnessSliderReleased(v)
                onButtonTapped: root.playerState.resetBrightness()
            }
            PlayerCircleButton {
                objectName: "playerFullscreenButton"
                glyphName: root.playerState.isFullscreen ? "compress" : "expand"
                onTapped: root.playerState.toggleFullscreen()
            }
        }
    }

    // ---- centre row ----
    Row {
        objectName: "playerCentreRow"
        anchors.centerIn: parent
        layoutDirection: Qt.RightToLeft
        spacing: 0

        PlayerCircleButton {
            objectName: "playerNextEpisode"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.hasNextEpisode
            width: 44
            glyphName: "step-forward"
            onTapped: root.nextEpisodeClicked()
        }
        Item { width: root.hasNextEpisode ? 12 : 0; height: 1 }
        PlayerCircleButton {
            objectName: "playerForward10"
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            glyphName: "time-forward-ten"
            onTapped: root.playerState.seekBy(10000)
        }
        Item { width: 32; height: 1 }
        Rectangle {
            objectName: "playerPlayButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 70
            height: 70
            radius: 35
            color: Qt.rgba(0, 0, 0, 0.54)

            KitIcon {
                id: playIcon

                anchors.centerIn: parent
                glyphName: root.playerState.isPlaying ? "pause" : "play"
                solid: true
                size: 30
                color: "white"
            }
            SequentialAnimation {
                id: iconSwap

                NumberAnimation { target: playIcon; property: "scale"; to: 0.7; duration: 80 }
                NumberAnimation { target: playIcon; property: "scale"; to: 1; duration: 80 }
            }
            Connections {
                target: root.playerState

                function onChanged() {
                    if (playIcon.glyphName !== (root.playerState.isPlaying ? "pause" : "play"))
                        iconSwap.restart();
                }
            }
            TapHandler {
                onTapped: root.playerState.playPause()
            }
        }
        Item { width: 32; height: 1 }
        PlayerCircleButton {
            objectName: "playerRewind10"
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            glyphName: "time-past"
            onTapped: root.playerState.seekBy(-10000)
        }
        Item { width: root.hasPreviousEpisode ? 12 : 0; height: 1 }
        PlayerCircleButton {
            objectName: "playerPreviousEpisode"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.hasPreviousEpisode
            width: 44
            glyphName: "step-backward"
            onTapped: root.previousEpisodeClicked()
        }
    }

    // ---- level indicator ----
    Rectangle {
        objectName: "playerLevelIndicator"
        visible: root.playerState.levelShown
        y: root.height / 2 - 40
        x: root.playerState.levelIsBrightness ? 24 : root.width - 24 - width
        width: 64
        height: levelColumn.implicitHeight + 20
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.66)

        Column {
            id: levelColumn

            anchors.centerIn: parent
            spacing: 6

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyphName: root.playerState.levelIsBrightness ? "brightness" : (root.playerState.muted ? "volume-mute" : "volume")
                size: 22
                color: "white"
            }
            Text {
                objectName: "playerLevelText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.playerState.levelText
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
    }

    // ---- timeline ----
    PlayerTimeline {
        objectName: "playerTimeline"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        playerState: root.playerState
    }

    // ---- pickers, beside their buttons (drawn only once their button is laid out) ----
    PlayerSpeedPicker {
        visible: root.playerState.speedPickerOpen && speedButton.visible && speedButton.width > 0
        // Follows the button when the buttons around it come and go.
        x: speedButton.x + buttons.width + topBar.x >= 0 ? root.playerState.pickerLeft(speedButton.mapToItem(root, 0, 0).x, speedButton.width, width, root.width) : 0
        y: topBar.y + buttons.y
        options: root.playerState.speedOptions
        current: root.playerState.speed
        onSelected: rate => root.playerState.setSpeed(rate)
        onCloseRequested: root.playerState.closePickers()
    }
    PlayerAudioPicker {
        visible: root.playerState.audioPickerOpen && audioButton.visible && audioButton.width > 0
        x: audioButton.x + buttons.width + topBar.x >= 0 ? root.playerState.pickerLeft(audioButton.mapToItem(root, 0, 0).x, audioButton.width, width, root.width) : 0
        y: topBar.y + buttons.y
        tracks: root.playerState.audioTracks
        currentId: root.playerState.currentAudioTrackId
        onSelected: id => root.playerState.selectAudioTrack(id)
        onCloseRequested: root.playerState.closePickers()
    }
}
