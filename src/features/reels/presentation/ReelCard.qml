pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// One reel on one page: cover, video, shade, spinner, the play/pause badge, the actions column,
// the author block, caption, title chip, time, progress bar and the double-tap heart. A tap
// plays or pauses, a double tap likes; behaviour lives in ReelCardState (with its playback
// session and controls) and the feed's state.
Item {
    id: card

    property ReelPagerState feedState: null
    property int index: 0
    property QtObject controller: null
    property bool active: false
    property bool showSpinner: false
    property bool muted: false
    property string thumbnailUrl: ""
    property string posterName: ""
    property string posterInitial: ""
    property string avatarUrl: ""
    property bool verified: false
    property string caption: ""
    property bool hasChip: false
    property string chipTitle: ""
    property string chipYear: ""
    property string likesText: ""
    property string commentsText: ""
    property bool liked: false
    property bool saved: false
    readonly property alias cardState: cardState
    readonly property PlaybackSession session: cardState.session
    // The video is up and covers the card whole (its corners under the black corner cover):
    // nothing beneath the card shows.
    readonly property bool videoCovers: cardState.usable && card.session.engine !== null

    // Laid out by its sides, as drawn: the actions on the right, the author block on the left.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    ReelCardState {
        id: cardState

        controller: card.controller
        active: card.active
        muted: card.muted
        liked: card.liked
        onLikeRequested: {
            if (card.feedState)
                card.feedState.toggleLike(card.index);
        }
        onHeartRequested: heartAnimation.restart()
        onIndicatorStarted: indicatorAnimation.restart()
    }
    Connections {
        target: card.feedState

        function onSpaceTicksChanged() {
            cardState.spaceToggle();
        }
    }

    Item {
        id: frame

        readonly property real radius: 18

        anchors.fill: parent
        clip: true

        // Bottom to top: the video while it opens (it still draws, which lets the engine load),
        // black, the cover, the video once ready, then everything else.
        Rectangle {
            anchors.fill: parent
            z: -2
            radius: frame.radius
            color: "black"
        }
        // Hidden while the video is up: the video item (opaque, black until its first frame)
        // then covers it whole, yet a window without a GPU still shades every pixel of it under
        // the video at each video frame.
        RoundedImage {
            objectName: "reelCover"
            anchors.fill: parent
            z: -0.5
            url: card.thumbnailUrl
            decodeWidth: 720
            radius: frame.radius
            visible: card.thumbnailUrl.length > 0 && !cardState.usable
        }

        VideoView {
            objectName: "reelVideo"
            anchors.fill: parent
            z: cardState.usable ? -0.25 : -3
            visible: card.session.engine !== null
            engine: card.session.engine
        }
        // The video reaches into the rounded corners; the page around the card is black.
        CornerCover {
            z: 10
            cornerRadius: frame.radius
            around: "black"
            visible: card.session.engine !== null
        }

        // Keeps the texts readable over bright frames; takes no input.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: parent.height * 0.22
            gradient: Gradient {
                GradientStop { position: 0; color: "#8C000000" }
                GradientStop { position: 1; color: "#00000000" }
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height * 0.42
            gradient: Gradient {
                GradientStop { position: 0; color: "#00000000" }
                GradientStop { position: 1; color: "#D9000000" }
            }
        }

        TapHandler {
            objectName: "reelTapArea"
            onTapped: cardState.tap()
        }

        BusyIndicator {
            objectName: "reelSpinner"
            anchors.centerIn: parent
            width: 40
            height: 40
            visible: card.showSpinner && !cardState.usable
            running: visible
        }

        // The play/pause badge: full for most of its life, then fading out.
        Rectangle {
            id: badge

            objectName: "reelPlayPauseBadge"
            anchors.centerIn: parent
            width: 72
            height: 72
            radius: 36
            color: "#73000000"
            visible: cardState.showPlayPause
            opacity: 0

            KitIcon {
                anchors.centerIn: parent
                glyphName: card.session.isPlaying ? "pause" : "play"
                solid: true
                size: 30
                color: "white"
            }

            SequentialAnimation {
                id: indicatorAnimation

                PropertyAction { target: badge; property: "opacity"; value: 1 }
                PauseAnimation { duration: 585 }
                NumberAnimation { target: badge; property: "opacity"; to: 0; duration: 315; easing.type: Easing.OutQuad }
            }
        }

        // The author block, caption and title chip, lined up at the end side.
        Column {
            id: authorBlock

            objectName: "reelAuthorBlock"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: actions.left
            anchors.rightMargin: 8
            anchors.bottom: timeText.top
            anchors.bottomMargin: 10
            spacing: 8

            Item {
                objectName: "reelAuthorRow"
                width: parent.width
                height: 40

                Row {
                    id: authorRow

                    anchors.left: parent.left
                    height: parent.height
                    spacing: 8
                    layoutDirection: Qt.LeftToRight

                    Rectangle {
                        objectName: "reelAvatar"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 36
                        radius: 18
                        gradient: Gradient {
                            GradientStop { position: 0; color: Theme.accentLight }
                            GradientStop { position: 1; color: Theme.accentDeep }
                        }

                        Text {
                            objectName: "reelAvatarInitial"
                            anchors.centerIn: parent
                            visible: card.avatarUrl.length === 0
                            text: card.posterInitial
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pointSize: Kit.pt(15)
                            font.bold: true
                        }
                        RoundedImage {
                            anchors.fill: parent
                            anchors.margins: 1.5
                            visible: card.avatarUrl.length > 0
                            url: card.avatarUrl
                            decodeWidth: 96
                            radius: width / 2
                        }
                    }
                    VerifiedTick {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: card.verified
                        size: 15
                    }
                    Text {
                        objectName: "reelPosterName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, authorBlock.width - 36 - 30)
                        text: card.posterName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(15)
                        font.bold: true
                    }
                }
                TapHandler {
                    onTapped: {
                        if (card.feedState)
                            card.feedState.openAuthor(card.index);
                    }
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }

            Text {
                objectName: "reelCaption"
                width: parent.width
                visible: card.caption.length > 0
                text: card.caption
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                color: "#E6FFFFFF"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13)
            }

            Rectangle {
                objectName: "reelTitleChip"
                visible: card.hasChip
                width: Math.min(260, chipRow.implicitWidth + 20)
                height: 30
                radius: 15
                color: "#33FFFFFF"
                border.color: "#26FFFFFF"

                Row {
                    id: chipRow

                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    spacing: 6
                    layoutDirection: Qt.RightToLeft

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xE7D3
                        size: 13
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 260 - 20 - 13 - 13 - 24 - yearText.implicitWidth)
                        text: card.chipTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(12)
                    }
                    Text {
                        id: yearText

                        anchors.verticalCenter: parent.verticalCenter
                        visible: card.chipYear.length > 0
                        text: card.chipYear
                        textFormat: Text.PlainText
                        color: "#B3FFFFFF"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(11)
                    }
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xE08E
                        size: 11
                        color: "white"
                    }
                }
                TapHandler {
                    onTapped: {
                        if (card.feedState)
                            card.feedState.openTitle(card.index);
                    }
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }

        // The actions column at the right edge.
        Column {
            id: actions

            objectName: "reelActions"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.bottom: timeText.top
            anchors.bottomMargin: 14
            spacing: 14

            ReelActionButton {
                objectName: "reelLikeButton"
                glyph: 0xE9A1
                solid: card.liked
                tint: card.liked ? "#FF3B5C" : "white"
                label: card.likesText
                stateWord: card.liked ? "liked" : "unliked"
                onActivated: {
                    if (card.feedState)
                        card.feedState.toggleLike(card.index);
                }
            }
            ReelActionButton {
                objectName: "reelCommentsButton"
                glyph: 0xE4E5
                label: card.commentsText
                onActivated: {
                    if (card.feedState)
                        card.feedState.openCommentsAt(card.index);
                }
            }
            ReelActionButton {
                objectName: "reelMuteButton"
                glyph: card.muted ? 0xF44D : 0xF44A
                tint: card.muted ? Theme.accentLight : "white"
                stateWord: card.muted ? "muted" : "sound"
                onActivated: {
                    if (card.feedState)
                        card.feedState.toggleMute();
                }
            }
            ReelActionButton {
                objectName: "reelSaveButton"
                glyph: 0xE239
                solid: card.saved
                tint: card.saved ? Theme.accentLight : "white"
                stateWord: card.saved ? "saved" : "unsaved"
                onActivated: {
                    if (card.feedState)
                        card.feedState.toggleSave(card.index);
                }
            }
        }

        Text {
            id: timeText

            objectName: "reelTimeText"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.bottom: progress.top
            anchors.bottomMargin: 8
            text: cardState.timeText
            textFormat: Text.PlainText
            color: "#CCFFFFFF"
            font.family: Theme.latinFamily
            font.pointSize: Kit.pt(11)
        }

        ReelProgressBar {
            id: progress

            objectName: "reelProgressBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 18
            fraction: cardState.progress
            onSeekAt: (x, barWidth) => cardState.seekAt(x, barWidth)
        }

        // The double-tap heart.
        KitIcon {
            id: heart

            objectName: "reelHeart"
            anchors.centerIn: parent
            glyph: 0xE9A1
            solid: true
            size: 96
            color: "#FF3B5C"
            scale: 0
            opacity: 0
            visible: opacity > 0

            ParallelAnimation {
                id: heartAnimation

                objectName: "reelHeartAnimation"

                SequentialAnimation {
                    NumberAnimation { target: heart; property: "scale"; from: 0; to: 1.3; duration: 400; easing.type: Easing.OutElastic }
                    NumberAnimation { target: heart; property: "scale"; to: 1.0; duration: 200; easing.type: Easing.InOutQuad }
                    NumberAnimation { target: heart; property: "scale"; to: 1.2; duration: 120; easing.type: Easing.InQuad }
                    NumberAnimation { target: heart; property: "scale"; to: 0; duration: 80; easing.type: Easing.InQuad }
                }
                SequentialAnimation {
                    NumberAnimation { target: heart; property: "opacity"; from: 0; to: 1; duration: 560 }
                    PauseAnimation { duration: 120 }
                    NumberAnimation { target: heart; property: "opacity"; to: 0; duration: 120 }
                }
            }
        }
    }
}
