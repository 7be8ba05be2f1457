import QtQuick
import Nivra

// The full-screen reel viewer, opened over everything by showReelViewer: a black page with the
// pager of reel cards and a top band holding the mute button, the position chip ("۱ از ۲",
// only for more than one reel) and the close button. Behaviour lives in ReelViewerState.
Item {
    id: viewer

    objectName: "reelViewerOverlay"

    // Set by showReelViewer (a ReelViewerRequest).
    property QtObject request: null
    readonly property alias viewerState: vst
    property ReelCommentsSheet commentsSheet: null
    readonly property real bandHeight: 64
    readonly property real cardHeight: Math.max(0, viewer.height - viewer.bandHeight - 16)
    readonly property real cardWidth: Math.min(viewer.width - 24, viewer.cardHeight * 0.5625)

    // The layer fades the viewer out and lets it go.
    signal closeRequested()

    function openComments(reelId) {
        if (viewer.commentsSheet)
            viewer.commentsSheet.destroy();
        viewer.commentsSheet = commentsComponent.createObject(viewer, { reelId: reelId });
        viewer.commentsSheet.openSheet(null);
    }

    ReelViewerState {
        id: vst

        request: viewer.request
        navEntry: rootEntry
        onCommentsRequested: (reelId) => viewer.openComments(reelId)
        onCloseRequested: viewer.closeRequested()
    }

    // A full screen of the root navigator: Escape and the mouse back button close the viewer
    // after whatever sheet is open over it.
    RootNavEntry {
        id: rootEntry

        active: !vst.closed
        popup: false
        onPopRequested: vst.close()
    }

    Component {
        id: commentsComponent

        ReelCommentsSheet {}
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    ReelPager {
        id: pager

        objectName: "reelViewerPager"
        anchors.fill: parent
        anchors.topMargin: viewer.bandHeight
        anchors.bottomMargin: 16
        pagerState: vst
        cardWidth: viewer.cardWidth
        cardHeight: viewer.cardHeight
    }

    // The top band: darkened behind its buttons, fading out downwards. Laid out by its sides:
    // the mute button and the chip on the right, the close button on the left.
    Item {
        id: band

        objectName: "reelViewerBand"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: viewer.bandHeight
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "#E6000000" }
                GradientStop { position: 1; color: "#00000000" }
            }
        }

        Rectangle {
            id: muteButton

            objectName: "reelViewerMute"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 42
            radius: 21
            color: muteHover.hovered ? "#33FFFFFF" : "#1FFFFFFF"

            KitIcon {
                anchors.centerIn: parent
                glyph: vst.muted ? 0xF44D : 0xF44A
                size: 18
                color: "white"
            }
            HoverHandler {
                id: muteHover

                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: vst.toggleMute()
            }
        }

        Rectangle {
            objectName: "reelViewerChip"
            anchors.right: muteButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: vst.showChip
            width: chipText.implicitWidth + 24
            height: 30
            radius: 15
            color: "#26FFFFFF"
            border.color: "#26FFFFFF"

            Text {
                id: chipText

                objectName: "reelViewerChipText"
                anchors.centerIn: parent
                text: vst.chipText
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13)
                font.bold: true
            }
        }

        Rectangle {
            objectName: "reelViewerClose"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 42
            radius: 21
            color: closeHover.hovered ? "#33FFFFFF" : "#1FFFFFFF"

            KitIcon {
                anchors.centerIn: parent
                glyph: 0xE579
                size: 16
                color: "white"
            }
            HoverHandler {
                id: closeHover

                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: vst.close()
            }
        }
    }
}
