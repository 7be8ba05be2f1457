pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// A continue-watching card, 260 x 150: the backdrop (or the generated poster art), the episode
// label, the remove button, the title, the time left, the offline label and the progress bar.
Item {
    id: root

    required property string title
    required property string backdrop
    required property real progress
    required property string remaining
    required property string episodeLabel
    required property bool fromDownloads

    signal opened()
    signal removeRequested()

    width: 260
    height: 150
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    HoverLift {
        id: lift

        width: 260
        height: 150
        liftScale: 1.025
        lift: 0.018
        shadowRadius: 20

        HoverHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
            cursorShape: Qt.PointingHandCursor
            onHoveredChanged: hovered ? lift.pointerEntered() : lift.pointerExited()
        }

        Item {
            width: 260
            height: 150

            Rectangle {
                anchors.fill: parent
                radius: 20
                gradient: Gradient {
                    GradientStop { position: 0; color: "#141414" }
                    GradientStop { position: 1; color: "#0A0A0A" }
                }
            }
            PosterArt {
                anchors.fill: parent
                visible: !image.ready
            }
            RoundedImage {
                id: image

                objectName: "cwBackdrop"
                anchors.fill: parent
                radius: 20
                decodeWidth: 520
                url: root.backdrop
            }
            // The shade under the text, 90 px from the bottom edge.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 90
                radius: 20
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                    GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.7) }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.92) }
                }
            }
            Rectangle {
                objectName: "cwEpisodeLabel"
                visible: root.episodeLabel.length > 0
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                width: epText.implicitWidth + 12
                height: epText.implicitHeight + 6
                radius: 6
                color: Qt.rgba(0, 0, 0, 0.6)

                Text {
                    id: epText

                    anchors.centerIn: parent
                    text: root.episodeLabel
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 9
                }
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                spacing: 4

                Text {
                    objectName: "cwTitle"
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                    font.weight: 700
                }
                Text {
                    objectName: "cwRemaining"
                    width: parent.width
                    visible: root.remaining.length > 0
                    text: root.remaining
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.family: Theme.persianFamily
                    font.pixelSize: 10
                }
                Item {
                    width: parent.width
                    height: offlineLabel.height
                    visible: root.fromDownloads

                    Rectangle {
                        id: offlineLabel

                        objectName: "cwOfflineLabel"
                        anchors.right: parent.right
                        width: offlineText.implicitWidth + 12
                        height: offlineText.implicitHeight + 4
                        radius: 6
                        color: Qt.rgba(0, 0, 0, 0.55)

                        Text {
                            id: offlineText

                            anchors.centerIn: parent
                            text: "دانلود شده · بصورت آفلاین هم قابل تماشاست"
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font.family: Theme.persianFamily
                            font.pixelSize: 9
                        }
                    }
                }
                Rectangle {
                    objectName: "cwProgress"
                    width: parent.width
                    height: 2.5
                    radius: 1.25
                    color: Qt.rgba(1, 1, 1, 0.15)

                    Rectangle {
                        anchors.right: parent.right
                        width: parent.width * Math.max(0, Math.min(1, root.progress))
                        height: parent.height
                        radius: 1.25
                        color: "white"
                    }
                }
            }
            TapHandler {
                onTapped: root.opened()
            }
            Rectangle {
                objectName: "cwRemoveButton"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 10
                width: 24
                height: 24
                radius: 12
                color: Qt.rgba(0, 0, 0, 0.65)

                KitIcon {
                    anchors.centerIn: parent
                    glyph: 0xE579
                    size: 10
                    color: "white"
                }
                TapHandler {
                    // Takes the tap, so the card under it does not open.
                    gesturePolicy: TapHandler.WithinBounds
                    grabPermissions: PointerHandler.TakeOverForbidden
                    onTapped: root.removeRequested()
                }
            }
        }
    }
}
