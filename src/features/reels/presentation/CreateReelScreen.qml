pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The create-reel wizard ("/create-reel"): the step bars, then one step at a time (the video
// with its looping preview, the cover, the linked title, the details), and the upload overlay
// over everything while the reel is sent. Behaviour lives in CreateReelScreenState.
Rectangle {
    id: page

    objectName: "createReelScreen"

    // Set by the route table: the user to post as.
    property var userId: 0
    readonly property alias pageState: wizard
    readonly property real contentWidth: Math.min(880, page.width - 32)

    color: "#0A0A0A"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    CreateReelScreenState {
        id: wizard

        userId: Number(page.userId) || 0
        onSearchFocusCleared: titles.dropSearchFocus()
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        Flickable {
            id: scroll

            objectName: "createReelScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.height
            boundsBehavior: Flickable.DragAndOvershootBounds
            flickableDirection: Flickable.VerticalFlick

            Column {
                id: body

                x: (scroll.width - page.contentWidth) / 2
                width: page.contentWidth
                spacing: 18

                Item { width: 1; height: 62 }

                // The step bars: the steps up to the current one in the accent colour.
                Row {
                    objectName: "createReelSteps"
                    width: parent.width
                    layoutDirection: Qt.RightToLeft
                    spacing: 8

                    Repeater {
                        model: 4

                        delegate: Rectangle {
                            required property int index

                            width: (body.width - 24) / 4
                            height: 4
                            radius: 2
                            color: index <= wizard.step ? "#A78BFA" : "#2A2A30"
                        }
                    }
                }

                // ---- step 0: the video ----
                Column {
                    objectName: "createReelVideoStep"
                    width: parent.width
                    spacing: 16
                    visible: wizard.step === 0

                    Rectangle {
                        objectName: "createReelPickBox"
                        width: parent.width
                        height: 400
                        radius: 24
                        color: "#141418"
                        border.color: "#26FFFFFF"
                        visible: !wizard.pickingVideo && !wizard.hasPreview

                        Column {
                            anchors.centerIn: parent
                            spacing: 10

                            KitIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                glyphName: "video-camera"
                                size: 48
                                color: "#A78BFA"
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "انتخاب ویدیو"
                                textFormat: Text.PlainText
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pixelSize: 18
                                font.weight: 800
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "ویدیوی خود را از گالری انتخاب کنید"
                                textFormat: Text.PlainText
                                color: "#9A9AA0"
                                font.family: Theme.persianFamily
                                font.pixelSize: 14
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "حداکثر ۵ دقیقه"
                                textFormat: Text.PlainText
                                color: "#6A6A75"
                                font.family: Theme.persianFamily
                                font.pixelSize: 12
                            }
                        }
                        TapHandler {
                            onTapped: wizard.pickVideo(page)
                        }
                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                    Rectangle {
                        objectName: "createReelPreview"
                        width: parent.width
                        height: 400
                        radius: 24
                        color: "black"
                        clip: true
                        // Shown while a video opens too: its engine loads once the view gives
                        // it a surface, under the skeleton.
                        visible: wizard.pickingVideo || wizard.hasPreview

                        VideoView {
                            objectName: "createReelVideo"
                            anchors.fill: parent
                            engine: wizard.engine
                        }
                        CornerCover {
                            cornerRadius: 24
                            around: page.color
                        }
                        TapHandler {
                            onTapped: wizard.togglePlayPause()
                        }
                        Rectangle {
                            objectName: "createReelPlayBadge"
                            anchors.centerIn: parent
                            width: 64
                            height: 64
                            radius: 32
                            color: "#99000000"
                            visible: !wizard.playing

                            KitIcon {
                                anchors.centerIn: parent
                                glyphName: "play"
                                solid: true
                                size: 26
                                color: "white"
                            }
                        }
                        Rectangle {
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 12
                            width: durationText.implicitWidth + 16
                            height: 28
                            radius: 14
                            color: "#B3000000"

                            Text {
                                id: durationText

                                objectName: "createReelDuration"
                                anchors.centerIn: parent
                                text: wizard.durationLabel
                                textFormat: Text.PlainText
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pixelSize: 13
                                font.weight: 700
                            }
                        }
                        Rectangle {
                            objectName: "createReelChangeVideo"
                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.margins: 12
                            width: changeText.implicitWidth + 20
                            height: 30
                            radius: 15
                            color: "#B3000000"

                            Text {
                                id: changeText

                                anchors.centerIn: parent
                                text: "تغییر ویدیو"
                                textFormat: Text.PlainText
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pixelSize: 12
                                font.weight: 700
                            }
                            TapHandler {
                                onTapped: wizard.pickVideo(page)
                            }
                        }
                        // While a video opens, the skeleton covers the view that gives it a surface.
                        Rectangle {
                            anchors.fill: parent
                            color: Theme.background
                            visible: wizard.pickingVideo

                            SkeletonMovieGrid {
                                objectName: "createReelVideoSkeleton"
                                anchors.fill: parent
                                columns: 2
                                tileCount: 4
                            }
                        }
                    }
                    MetallicButton {
                        objectName: "createReelVideoNext"
                        width: parent.width
                        height: 52
                        visible: wizard.hasVideo
                        label: "بعدی"
                        onTapped: wizard.nextFromVideo()
                    }
                }

                // ---- step 1: the cover ----
                Column {
                    objectName: "createReelCoverStep"
                    width: parent.width
                    spacing: 18
                    visible: wizard.step === 1

                    ReelCoverBox {
                        objectName: "createReelCover"
                        anchors.horizontalCenter: parent.horizontalCenter
                        source: wizard.coverSource
                        local: true
                        accentEdge: wizard.hasCover
                        emptyTitle: "انتخاب کاور"
                        emptyText: "کاور ریل خود را انتخاب کنید"
                        onTapped: wizard.pickCover(page)
                    }
                    MetallicButton {
                        objectName: "createReelCoverNext"
                        width: parent.width
                        height: 52
                        label: "بعدی"
                        onTapped: wizard.nextFromCover()
                    }
                }

                // ---- step 2: the title ----
                Column {
                    objectName: "createReelTitleStep"
                    width: parent.width
                    spacing: 14
                    visible: wizard.step === 2

                    Text {
                        width: parent.width
                        text: "انتخاب فیلم/سریال الزامی است"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        color: "#FF6B6B"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                        font.weight: 700
                    }
                    ReelTitlePickerView {
                        id: titles

                        width: parent.width
                        picker: wizard.picker
                        browse: true
                    }
                    Item { width: 1; height: 80 }
                }

                // ---- step 3: the details ----
                Column {
                    objectName: "createReelDetailsStep"
                    width: parent.width
                    spacing: 16
                    visible: wizard.step === 3

                    Row {
                        anchors.right: parent.right
                        layoutDirection: Qt.RightToLeft
                        spacing: 12

                        Rectangle {
                            width: 56
                            height: 56
                            radius: 14
                            color: "black"

                            KitIcon {
                                anchors.centerIn: parent
                                glyphName: "video-camera"
                                size: 22
                                color: "#A78BFA"
                            }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4

                            Text {
                                anchors.right: parent.right
                                text: "ویدیو انتخاب شده"
                                textFormat: Text.PlainText
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pixelSize: 15
                                font.weight: 700
                            }
                            Text {
                                objectName: "createReelSummaryDuration"
                                anchors.right: parent.right
                                text: "مدت: " + wizard.durationLabel
                                textFormat: Text.PlainText
                                color: "#9A9AA0"
                                font.family: Theme.persianFamily
                                font.pixelSize: 13
                            }
                        }
                    }
                    ReelTitleChip {
                        objectName: "createReelTitleChip"
                        anchors.right: parent.right
                        visible: wizard.picker.hasSelection
                        glyphName: "film"
                        title: wizard.picker.selectedTitle
                        actionText: "تغییر"
                        onActionTapped: wizard.changeTitle()
                    }
                    ReelCaptionCard {
                        id: caption

                        width: parent.width
                        text: wizard.caption
                        onEdited: text => wizard.caption = text
                    }
                    MetallicButton {
                        objectName: "createReelPublish"
                        width: parent.width
                        height: 52
                        glyph: 0xEE7F
                        label: "انتشار ریل"
                        onTapped: wizard.submit()
                    }
                }
                Item { width: 1; height: 100 }
            }
        }
    }

    // Tab moves between the fields of the step on show (the title search, then the caption; a
    // field of another step is passed over) and never types a tab into the caption. Enter does
    // no step's action: the wizard's one one-line field is the title search, whose Enter belongs
    // to the search, not to a choice its typing has not made.
    FormKeys {
        fields: [titles.searchField.input, caption.editor]
    }

    ReelBottomBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: wizard.step === 2

        MetallicButton {
            objectName: "createReelTitleNext"
            anchors.fill: parent
            label: wizard.picker.hasSelection ? "تایید و ادامه" : "یک فیلم انتخاب کنید"
            enabled: wizard.picker.hasSelection
            opacity: enabled ? 1 : 0.5
            onTapped: wizard.confirmTitle()
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: wizard.stepTitle
        onBack: wizard.appBarBack()
    }

    // The upload: black at 85 % over everything, taking every tap, with the ring and its text.
    Rectangle {
        objectName: "createReelUploadOverlay"
        anchors.fill: parent
        z: 20
        visible: wizard.uploading
        color: Qt.rgba(0, 0, 0, 0.85)

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
        Column {
            anchors.centerIn: parent
            spacing: 16

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 60
                height: 60

                BusyIndicator {
                    objectName: "createReelUploadSpinner"
                    anchors.fill: parent
                    visible: wizard.uploadProgress < 1
                    running: visible
                }
                Canvas {
                    id: ring

                    objectName: "createReelUploadRing"
                    anchors.fill: parent
                    visible: wizard.uploadProgress >= 1
                    property real progress: wizard.uploadProgress / 100
                    onProgressChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d");
                        ctx.reset();
                        ctx.lineWidth = 4;
                        ctx.strokeStyle = "#2A2A30";
                        ctx.beginPath();
                        ctx.arc(width / 2, height / 2, width / 2 - 2, 0, 2 * Math.PI);
                        ctx.stroke();
                        ctx.strokeStyle = "#A78BFA";
                        ctx.beginPath();
                        ctx.arc(width / 2, height / 2, width / 2 - 2, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * ring.progress);
                        ctx.stroke();
                    }
                }
                Text {
                    objectName: "createReelUploadPercent"
                    anchors.centerIn: parent
                    text: wizard.progressText
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                    font.weight: 700
                }
            }
            Text {
                objectName: "createReelUploadText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: wizard.overlayText
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 15
                font.weight: 700
            }
        }
    }
}
