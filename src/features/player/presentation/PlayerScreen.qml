import QtQuick
import Nivra

// The title player (route "/player"): the video, the loading veil, the error panel, a back
// button with play/pause, and the resume dialog. Behaviour lives in PlayerScreenState.
Item {
    id: page

    objectName: "playerScreen"

    // The "/player" route argument: a Movie, or the argument map.
    property var routeArgument
    readonly property alias playerState: playerState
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
        engine: playerState.engine
    }

    SubtitleOverlay {
        objectName: "playerSubtitles"
        anchors.fill: parent
        subtitles: playerState.subtitles
    }

    // Loading or waiting for data.
    Rectangle {
        objectName: "playerLoadingVeil"
        anchors.fill: parent
        visible: playerState.isLoading || playerState.isBuffering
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
        visible: playerState.hasError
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
                text: playerState.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pixelSize: 15
            }
            MetallicButton {
                objectName: "playerRetryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 180
                label: "تلاش مجدد"
                primary: true
                onTapped: playerState.retry()
            }
        }
    }

    // Minimal controls: back, title and play/pause.
    Item {
        id: controls

        anchors.fill: parent
        visible: !playerState.hasError && !playerState.isLoading

        Row {
            anchors.top: parent.top
            anchors.topMargin: 4
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.left: parent.left
            anchors.leftMargin: 56
            spacing: 12
            layoutDirection: Qt.RightToLeft
            LayoutMirroring.enabled: false

            PlayerCircleButton {
                objectName: "playerBackButton"
                glyph: 0xE08F
                onTapped: playerState.leave()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, controls.width - 180)
                text: playerState.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: playerState.episodeBadge.length > 0
                width: badgeText.implicitWidth + 14
                height: 22
                radius: 11
                color: Qt.rgba(0, 0, 0, 0.5)
                border.color: Theme.accent
                border.width: 1

                Text {
                    id: badgeText

                    anchors.centerIn: parent
                    text: playerState.episodeBadge
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
            }
        }

        Rectangle {
            objectName: "playerPlayButton"
            anchors.centerIn: parent
            width: 70
            height: 70
            radius: 35
            color: page.lightVeil

            KitIcon {
                anchors.centerIn: parent
                glyphName: playerState.isPlaying ? "pause" : "play"
                solid: true
                size: 30
            }
            TapHandler {
                onTapped: playerState.togglePlay()
            }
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

    // Temporary until the controls overlay offers them: the subtitle settings and the
    // previous and next episode.
    Row {
        objectName: "playerSubtitleTools"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: 16
        spacing: 10
        visible: !playerState.hasError && !playerState.isLoading

        PlayerCircleButton {
            objectName: "playerPreviousEpisode"
            visible: playerState.episodes.hasPrevious
            glyphName: "angle-right"
            onTapped: playerState.episodes.previous()
        }
        PlayerCircleButton {
            objectName: "playerSubtitleButton"
            glyphName: "subtitles"
            onTapped: playerState.subtitles.openSheet()
        }
        PlayerCircleButton {
            objectName: "playerNextEpisode"
            visible: playerState.episodes.hasNext
            glyphName: "angle-left"
            onTapped: playerState.episodes.next()
        }
    }

    SubtitleSheet {
        anchors.fill: parent
        subtitles: playerState.subtitles
    }
}
