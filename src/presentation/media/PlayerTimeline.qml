import QtQuick
import Nivra

// The player's seek bar, laid out left to right: buffered and played parts, the thumb, the
// drag tip, and the position and duration below. A tap seeks on release; a horizontal drag
// previews and seeks at its end. The look below is the title player's; a room sets its own.
Item {
    id: root

    required property PlayerControlsState controls
    property bool offline: false
    // False: the bar only shows (a room's guest), with no thumb and no tip.
    property bool interactive: true
    // How far the pointer moves before a press becomes a drag.
    property real dragDistance: Application.styleHints.startDragDistance
    property Gradient playedGradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.accentDeep }
        GradientStop { position: 1; color: Theme.accentLight }
    }
    property real thumbBorderWidth: 2
    // How far the drag tip's middle sits above the bar's.
    property real tipLift: 29
    property color tipTextColor: Theme.accentLight
    property real timesGap: 8
    property int timesWeight: Font.Bold
    property color durationColor: "#9A9AA5"
    readonly property real total: Math.max(root.controls.durationMs, 1)
    readonly property real shownMs: Math.min(Math.max(root.controls.seekDragging ? root.controls.seekDragMs : root.controls.positionMs, 0), root.total)
    readonly property real bufferedMs: root.offline ? 0 : Math.min(Math.max(root.controls.bufferedMs, 0), root.total)
    readonly property real barWidth: strip.width

    height: 44 + root.timesGap + 16
    // The bar runs left to right in every layout.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Item {
        id: strip

        objectName: "playerTimelineStrip"
        width: parent.width
        height: 44

        Rectangle {
            id: track

            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 6
            radius: 3
            color: Qt.rgba(1, 1, 1, 0.18)

            Rectangle {
                width: root.bufferedMs / root.total * parent.width
                height: parent.height
                radius: 3
                color: Qt.rgba(1, 1, 1, 0.38)
            }
            Rectangle {
                objectName: "playerTimelinePlayed"
                width: root.shownMs / root.total * parent.width
                height: parent.height
                radius: 3
                gradient: root.playedGradient
            }
        }
        Rectangle {
            objectName: "playerTimelineThumb"
            visible: root.interactive
            anchors.verticalCenter: parent.verticalCenter
            x: Math.max(0, Math.min(root.shownMs / root.total * parent.width - 7, parent.width - 14))
            width: 14
            height: 14
            radius: 7
            color: "white"
            border.color: Theme.accent
            border.width: root.thumbBorderWidth
        }
        MouseArea {
            id: area

            property real pressX: 0
            property bool dragging: false

            anchors.fill: parent
            enabled: root.interactive
            preventStealing: true
            onPressed: mouse => {
                pressX = mouse.x;
                dragging = false;
            }
            onPositionChanged: mouse => {
                if (!dragging && Math.abs(mouse.x - pressX) >= root.dragDistance) {
                    dragging = true;
                    root.controls.timelineDragStarted();
                }
                if (dragging)
                    root.controls.timelineDragMoved(mouse.x, strip.width);
            }
            onReleased: mouse => {
                if (dragging) {
                    dragging = false;
                    root.controls.timelineDragEnded();
                } else {
                    root.controls.timelineTapped(mouse.x, strip.width);
                }
            }
            onCanceled: {
                if (dragging) {
                    dragging = false;
                    root.controls.timelineDragEnded();
                }
            }
        }
    }
    Rectangle {
        objectName: "playerTimelineTip"
        visible: root.interactive && root.controls.seekDragging
        y: strip.height / 2 - root.tipLift - height / 2
        x: Math.max(0, Math.min(root.shownMs / root.total * strip.width - 50, strip.width - 100))
        width: 100
        height: 28
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.8)

        Text {
            anchors.centerIn: parent
            text: root.controls.timeText(root.shownMs)
            textFormat: Text.PlainText
            color: root.tipTextColor
            font.family: Theme.persianFamily
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }
    Text {
        objectName: "playerPositionText"
        anchors.left: parent.left
        y: strip.height + root.timesGap
        text: root.controls.seekDragging ? root.controls.timeText(root.shownMs) : root.controls.positionText
        textFormat: Text.PlainText
        color: "white"
        font.family: Theme.persianFamily
        font.pixelSize: 12
        font.weight: root.timesWeight
    }
    Text {
        objectName: "playerDurationText"
        anchors.right: parent.right
        y: strip.height + root.timesGap
        text: root.controls.durationText
        textFormat: Text.PlainText
        color: root.durationColor
        font.family: Theme.persianFamily
        font.pixelSize: 12
        font.weight: root.timesWeight
    }
}
