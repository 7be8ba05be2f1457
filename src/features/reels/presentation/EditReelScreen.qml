pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The edit-reel screen ("/edit-reel"): the cover, the caption and the linked title of one of the
// user's reels, with "انصراف" and "ذخیره" at the foot. Behaviour lives in EditReelScreenState.
Rectangle {
    id: page

    objectName: "editReelScreen"

    // Set by the route table.
    property var reelId: 0
    readonly property alias pageState: screenState
    readonly property real formWidth: Math.min(880, page.width - 32)

    color: "#0A0A0A"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    EditReelScreenState {
        id: screenState

        reelId: Number(page.reelId) || 0
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        SkeletonManageList {
            objectName: "editReelSkeleton"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 100
            height: 400
            visible: screenState.loading
        }

        Column {
            objectName: "editReelError"
            anchors.centerIn: parent
            width: page.formWidth
            spacing: 16
            visible: !screenState.loading && screenState.error.length > 0

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyphName: "video-camera"
                size: 48
                color: "#666666"
            }
            Text {
                objectName: "editReelErrorText"
                width: parent.width
                text: screenState.error
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pixelSize: 15
            }
            MetallicButton {
                objectName: "editReelRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 180
                height: 46
                primary: false
                label: "تلاش مجدد"
                onTapped: screenState.retry()
            }
        }

        Flickable {
            id: scroll

            objectName: "editReelScroll"
            anchors.fill: parent
            visible: !screenState.loading && screenState.error.length === 0
            contentWidth: width
            contentHeight: form.height
            boundsBehavior: Flickable.DragAndOvershootBounds
            flickableDirection: Flickable.VerticalFlick

            Column {
                id: form

                x: (scroll.width - page.formWidth) / 2
                width: page.formWidth
                spacing: 18

                Item { width: 1; height: 62 }

                ReelCoverBox {
                    objectName: "editReelCover"
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: screenState.coverSource
                    local: screenState.coverIsLocal
                    emptyGlyphName: "video-camera"
                    chipAlways: true
                    onTapped: screenState.pickCover(page)
                }
                ReelCaptionCard {
                    id: caption

                    width: parent.width
                    text: screenState.caption
                    onEdited: text => screenState.caption = text
                }
                Row {
                    anchors.right: parent.right
                    layoutDirection: Qt.RightToLeft
                    spacing: 10

                    Text {
                        text: "فیلم/سریال مرتبط"
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 16
                        font.weight: 800
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: note.implicitWidth + 16
                        height: 24
                        radius: 12
                        color: "#1FFFFFFF"

                        Text {
                            id: note

                            anchors.centerIn: parent
                            text: "فیلم ویدیو عوض نمی‌شود"
                            textFormat: Text.PlainText
                            color: "#B0B0B0"
                            font.family: Theme.persianFamily
                            font.pixelSize: 11
                        }
                    }
                }
                ReelTitlePickerView {
                    id: titles

                    width: parent.width
                    picker: screenState.picker
                    browse: false
                }
                Item { width: 1; height: 120 }
            }
        }
    }

    // Tab between the caption and the title search in reading order, without typing a tab into
    // the caption. Enter saves nothing: the caption keeps Return for its new line, and the one
    // one-line field is the title search, whose Enter belongs to the search.
    FormKeys {
        fields: [caption.editor, titles.searchField.input]
    }

    ReelBottomBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !screenState.loading

        Row {
            anchors.fill: parent
            layoutDirection: Qt.RightToLeft
            spacing: 12

            MetallicButton {
                objectName: "editReelSave"
                width: (parent.width - 12) / 2
                height: parent.height
                primary: true
                glyph: 58327
                label: screenState.saving ? "در حال ذخیره..." : "ذخیره"
                enabled: screenState.canSave
                opacity: enabled ? 1 : 0.5
                onTapped: screenState.save()
            }
            MetallicButton {
                objectName: "editReelCancel"
                width: (parent.width - 12) / 2
                height: parent.height
                primary: false
                label: "انصراف"
                enabled: !screenState.saving
                onTapped: screenState.close()
            }
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "ویرایش ویدیو"
        showBack: false
        trailingItems: AppBarIconButton {
            objectName: "editReelClose"
            visible: screenState.error.length > 0 && !screenState.loading
            glyph: 58745
            onTapped: screenState.close()
        }
    }
}
