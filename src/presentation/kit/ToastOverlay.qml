import QtQuick
import Nivra

// The one toast of the app, above every screen. Placed once in the root window; AppToast says
// what to show and when it leaves, this view only slides and fades it.
Item {
    id: overlay

    objectName: "toastOverlay"
    // The window's bottom inset (none on the desktop).
    property real bottomInset: 0

    // Plays the entry of the current toast unless it is already shown.
    function enterCurrent() {
        if (!AppToast.active || AppToast.serial === slot.shownSerial)
            return;
        // A new toast replaces the shown one at once, without its exit.
        slot.shownSerial = AppToast.serial;
        leave.stop();
        enter.stop();
        card.progress = 0;
        card.slideProgress = 0;
        enter.start();
    }

    anchors.fill: parent
    z: 1000

    // The overlay may be made while a toast is already up (the root window makes it late).
    Component.onCompleted: overlay.enterCurrent()

    Item {
        id: slot

        objectName: "toastSlot"
        // The card keeps its content while it slides out after the toast has been cleared.
        property int shownSerial: -1

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 92 + overlay.bottomInset
        width: Math.min(460, overlay.width - 32)
        height: card.height
        visible: AppToast.active

        Rectangle {
            id: card

            objectName: "toastCard"
            property real progress: 0

            width: parent.width
            height: row.implicitHeight + 28
            radius: 18
            color: "#F2161616"
            opacity: card.progress
            // Slides from 1.2 card heights below its place.
            transform: Translate { y: (1 - card.slideProgress) * 1.2 * card.height }
            property real slideProgress: 0

            Row {
                id: row

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 14

                Rectangle {
                    width: 40
                    height: 40
                    radius: 12
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.rgba(AppToast.color.r, AppToast.color.g, AppToast.color.b, 0.18)

                    Text {
                        objectName: "toastIcon"
                        anchors.centerIn: parent
                        text: Glyphs.text(AppToast.glyph)
                        textFormat: Text.PlainText
                        font.family: Theme.iconsRegularFamily
                        font.pixelSize: Theme.iconSize
                        color: AppToast.color
                    }
                }

                Text {
                    id: message

                    objectName: "toastMessage"
                    width: row.width - 40 - row.spacing - (chip.visible ? chip.width + 12 + row.spacing : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppToast.message
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.persianFamily
                    font.pixelSize: 15
                    font.weight: 600
                    lineHeight: 1.4
                    // The line height adds its extra space under each line; as much again
                    // above the first keeps the lines centred on the icon.
                    topPadding: (message.lineHeight - 1) * messageMetrics.height
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft

                    FontMetrics {
                        id: messageMetrics

                        font: message.font
                    }
                }

                Rectangle {
                    id: chip

                    objectName: "toastChip"
                    visible: AppToast.showsChip
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipText.implicitWidth + 24
                    height: chipText.implicitHeight + 14
                    radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.accentLight }
                        GradientStop { position: 0.45; color: Theme.accent }
                        GradientStop { position: 1; color: Theme.accentDeep }
                    }

                    Text {
                        id: chipText

                        anchors.centerIn: parent
                        text: AppToast.actionLabel
                        textFormat: Text.PlainText
                        color: "black"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                        font.weight: 800
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: AppToast.tapAction()
                    }
                }
            }

            TapHandler {
                enabled: AppToast.cardTappable
                onTapped: AppToast.tapAction()
            }

            DragHandler {
                id: drag

                target: null
                xAxis.enabled: false
                onActiveChanged: {
                    if (!drag.active)
                        AppToast.swipeEnded(drag.centroid.velocity.y);
                }
            }
        }
    }

    ParallelAnimation {
        id: enter

        NumberAnimation { target: card; property: "progress"; from: 0; to: 1; duration: 280; easing.type: Easing.OutQuad }
        NumberAnimation { target: card; property: "slideProgress"; from: 0; to: 1; duration: 280; easing.type: Easing.OutCubic }
    }

    ParallelAnimation {
        id: leave

        property int serial: -1

        NumberAnimation { target: card; property: "progress"; to: 0; duration: 280; easing.type: Easing.OutQuad }
        NumberAnimation { target: card; property: "slideProgress"; to: 0; duration: 280; easing.type: Easing.OutCubic }
        onFinished: AppToast.exitFinished(leave.serial)
    }

    Connections {
        target: AppToast

        function onToastChanged() {
            overlay.enterCurrent();
        }

        function onLeavingChanged() {
            if (!AppToast.leaving)
                return;
            enter.stop();
            leave.serial = AppToast.serial;
            leave.start();
        }
    }
}
