import QtQuick
import Nivra

// The controls over the playing video: the top bar (back, title and episode badge, speed,
// subtitles, audio tracks, volume, brightness, full screen), the centre row (episodes, ten
// seconds back and forward, play/pause), the level indicator, the timeline and the pickers.
// Laid out physically (not mirrored): the right edge is where a right-to-left reader starts.
// What plays, subtitles, episode switching and leaving belong to the player that shows the
// overlay; it only shows their title and badge, offers their buttons and reports the taps.
// The look below is the title player's; a room sets its own geometry and fills the slots
// (its title block, the buttons before and after the levels, what follows the centre row) and
// places the level indicator and the pickers itself.
Item {
    id: root

    required property PlayerControlsState controls
    property string title
    // A short label beside the title (the episode of a series); none when empty.
    property string badge
    property bool hasPreviousEpisode: false
    property bool hasNextEpisode: false
    property bool subtitlesAvailable: false
    // The objectNames' stem ("playerTitle", "roomPlayButton"...).
    property string namePrefix: "player"
    property real topBarTop: 4
    property real topBarLeft: 56
    property real topBarRight: 12
    property real topBarHeight: 38
    // Replaces the title and badge, as wide as the room between the back button and the
    // buttons.
    property alias titleContent: titleHolder.data
    // The first buttons after the title, and those before full screen, right to left.
    property alias leadingButtons: leadingHolder.data
    property alias trailingButtons: trailingHolder.data
    // The speed and audio buttons fill while their picker is open, the subtitle button while
    // the sheet is.
    property bool marksOpenPanels: false
    property bool subtitleSheetOpen: false
    property bool seekButtonsShown: true
    property real playGlyphSize: 30
    // The play glyph also fades through its swap.
    property bool playSwapFades: false
    // After the centre row's last button.
    property alias centreExtras: centreHolder.data
    property bool showsLevel: true
    property bool showsPickers: true
    property real timelineBottom: 24
    readonly property alias speedButton: speedButton
    readonly property alias audioButton: audioButton
    readonly property alias timeline: timeline

    signal backClicked()
    signal subtitleButtonClicked()
    signal previousEpisodeClicked()
    signal nextEpisodeClicked()

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // ---- top bar ----
    Item {
        id: topBar

        objectName: root.namePrefix + "TopBar"
        anchors.top: parent.top
        anchors.topMargin: root.topBarTop
        anchors.left: parent.left
        anchors.leftMargin: root.topBarLeft
        anchors.right: parent.right
        anchors.rightMargin: root.topBarRight
        height: root.topBarHeight

        PlayerCircleButton {
            id: backButton

            objectName: root.namePrefix + "BackButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            glyph: 0xE08F
            onTapped: root.backClicked()
        }
        Item {
            id: titleHolder

            anchors.right: backButton.left
            anchors.rightMargin: 12
            anchors.left: buttons.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: childrenRect.height
            visible: children.length > 0
        }
        Row {
            id: titleBlock

            visible: !titleHolder.visible
            anchors.right: backButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 8
            readonly property real room: backButton.x - 12 - (buttons.x + buttons.width) - 8

            Text {
                objectName: root.namePrefix + "Title"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, titleBlock.room - (badgeBox.visible ? badgeBox.width + 8 : 0)))
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Rectangle {
                id: badgeBox

                anchors.verticalCenter: parent.verticalCenter
                visible: root.badge.length > 0
                width: badgeText.implicitWidth + 14
                height: 22
                radius: 11
                color: Qt.rgba(0, 0, 0, 0.5)
                border.color: Theme.accent
                border.width: 1

                Text {
                    id: badgeText

                    anchors.centerIn: parent
                    text: root.badge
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

            Row {
                id: leadingHolder

                anchors.verticalCenter: parent.verticalCenter
                visible: children.length > 0
                layoutDirection: Qt.RightToLeft
                spacing: 8
            }
            PlayerCircleButton {
                id: speedButton

                objectName: root.namePrefix + "SpeedButton"
                glyphName: "tachometer-fast"
                active: root.marksOpenPanels && root.controls.speedPickerOpen
                onTapped: root.controls.toggleSpeedPicker()
            }
            PlayerCircleButton {
                objectName: root.namePrefix + "SubtitleButton"
                visible: root.subtitlesAvailable
                glyphName: "subtitles"
                active: root.marksOpenPanels && root.subtitleSheetOpen
                onTapped: root.subtitleButtonClicked()
            }
            PlayerCircleButton {
                id: audioButton

                objectName: root.namePrefix + "AudioButton"
                visible: root.controls.audioButtonShown
                glyphName: "waveform"
                active: root.marksOpenPanels && root.controls.audioPickerOpen
                onTapped: root.controls.toggleAudioPicker()
            }
            PlayerLevelGroup {
                objectName: root.namePrefix + "Volume"
                glyphName: root.controls.muted ? "volume-mute" : "volume"
                from: 0
                to: 100
                value: root.controls.muted ? 0 : Math.min(Math.max(root.controls.volume, 0), 100)
                onEntered: root.controls.levelGroupEntered()
                onDragStarted: root.controls.volumeSliderStarted()
                onMoved: v => root.controls.volumeSliderMoved(v)
                onReleased: v => root.controls.volumeSliderReleased(v)
                onButtonTapped: root.controls.toggleMute()
            }
            PlayerLevelGroup {
                objectName: root.namePrefix + "Brightness"
                glyphName: "brightness"
                from: 0
                to: 1
                value: root.controls.brightness
                onEntered: root.controls.levelGroupEntered()
                onDragStarted: root.controls.brightnessSliderStarted()
                onMoved: v => root.controls.brightnessSliderMoved(v)
                onReleased: v => root.controls.brightnessSliderReleased(v)
                onButtonTapped: root.controls.resetBrightness()
            }
            Row {
                id: trailingHolder

                anchors.verticalCenter: parent.verticalCenter
                visible: children.length > 0
                layoutDirection: Qt.RightToLeft
                spacing: 8
            }
            PlayerCircleButton {
                objectName: root.namePrefix + "FullscreenButton"
                glyphName: root.controls.isFullscreen ? "compress" : "expand"
                onTapped: root.controls.toggleFullscreen()
            }
        }
    }

    // ---- centre row ----
    Row {
        objectName: root.namePrefix + "CentreRow"
        anchors.centerIn: parent
        layoutDirection: Qt.RightToLeft
        spacing: 0

        PlayerCircleButton {
            objectName: root.namePrefix + "NextEpisode"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.hasNextEpisode
            width: 44
            glyphName: "step-forward"
            onTapped: root.nextEpisodeClicked()
        }
        Item { width: root.hasNextEpisode ? 12 : 0; height: 1 }
        PlayerSeekButton {
            objectName: root.namePrefix + "Forward10"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.seekButtonsShown
            onTapped: root.controls.seekBy(10000)
        }
        Item { width: 32; height: 1 }
        Rectangle {
            objectName: root.namePrefix + "PlayButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 70
            height: 70
            radius: 35
            color: Qt.rgba(0, 0, 0, 0.54)

            KitIcon {
                id: playIcon

                anchors.centerIn: parent
                glyphName: root.controls.session.isPlaying ? "pause" : "play"
                solid: true
                size: root.playGlyphSize
                color: "white"
            }
            SequentialAnimation {
                id: iconSwap

                ParallelAnimation {
                    NumberAnimation { target: playIcon; property: "scale"; to: root.playSwapFades ? 0.6 : 0.7; duration: 80 }
                    NumberAnimation { target: playIcon; property: "opacity"; to: root.playSwapFades ? 0 : 1; duration: 80 }
                }
                ParallelAnimation {
                    NumberAnimation { target: playIcon; property: "scale"; to: 1; duration: 80 }
                    NumberAnimation { target: playIcon; property: "opacity"; to: 1; duration: 80 }
                }
            }
            Connections {
                target: root.controls.session

                function onChanged() {
                    if (playIcon.glyphName !== (root.controls.session.isPlaying ? "pause" : "play"))
                        iconSwap.restart();
                }
            }
            TapHandler {
                onTapped: root.controls.playPause()
            }
        }
        Item { width: 32; height: 1 }
        PlayerSeekButton {
            objectName: root.namePrefix + "Rewind10"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.seekButtonsShown
            backward: true
            onTapped: root.controls.seekBy(-10000)
        }
        Item { width: root.hasPreviousEpisode ? 12 : 0; height: 1 }
        PlayerCircleButton {
            objectName: root.namePrefix + "PreviousEpisode"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.hasPreviousEpisode
            width: 44
            glyphName: "step-backward"
            onTapped: root.previousEpisodeClicked()
        }
        Row {
            id: centreHolder

            anchors.verticalCenter: parent.verticalCenter
            visible: children.length > 0
            layoutDirection: Qt.RightToLeft
        }
    }

    // ---- level indicator ----
    PlayerLevelIndicator {
        objectName: "playerLevelIndicator"
        textObjectName: "playerLevelText"
        visible: root.showsLevel && root.controls.levelShown
        y: root.height / 2 - 40
        controls: root.controls
    }

    // ---- timeline ----
    PlayerTimeline {
        id: timeline

        objectName: root.namePrefix + "Timeline"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        anchors.bottomMargin: root.timelineBottom
        controls: root.controls
    }

    // ---- pickers, beside their buttons (drawn only once their button is laid out) ----
    PlayerSpeedPicker {
        visible: root.showsPickers && root.controls.speedPickerOpen && speedButton.visible && speedButton.width > 0
        // Follows the button when the buttons around it come and go.
        x: speedButton.x + buttons.width + topBar.x >= 0 ? root.controls.pickerLeft(speedButton.mapToItem(root, 0, 0).x, speedButton.width, width, root.width) : 0
        y: topBar.y + buttons.y
        options: root.controls.speedOptions
        current: root.controls.speed
        onSelected: rate => root.controls.setSpeed(rate)
        onCloseRequested: root.controls.closePickers()
    }
    PlayerAudioPicker {
        visible: root.showsPickers && root.controls.audioPickerOpen && audioButton.visible && audioButton.width > 0
        x: audioButton.x + buttons.width + topBar.x >= 0 ? root.controls.pickerLeft(audioButton.mapToItem(root, 0, 0).x, audioButton.width, width, root.width) : 0
        y: topBar.y + buttons.y
        tracks: root.controls.audioTracks
        currentId: root.controls.currentAudioTrackId
        onSelected: id => root.controls.selectAudioTrack(id)
        onCloseRequested: root.controls.closePickers()
    }
}
