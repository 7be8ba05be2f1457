pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// "/edit-playlist": the details, the titles to remove, the titles to add and the delete button
// of one playlist. Behaviour lives in EditPlaylistScreenState.
Rectangle {
    id: page

    objectName: "editPlaylistScreen"

    // The route argument: an integer, or a text the state parses.
    property var playlistId
    readonly property alias pageState: st
    readonly property real contentWidth: Math.min(880, page.width - 40)
    readonly property real contentX: (page.width - page.contentWidth) / 2
    // The items row whose removal waits for the confirmation (-1: none).
    property int removing: -1
    property EditPlaylistDeleteSheet deleteSheet: null

    function openDeleteSheet() {
        if (page.deleteSheet)
            return;
        page.deleteSheet = deleteSheetComponent.createObject(page);
        page.deleteSheet.openSheet(null);
    }

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    EditPlaylistScreenState {
        id: st

        playlistId: page.playlistId
        onReleaseFocus: page.forceActiveFocus()
    }

    SkeletonPlaylistRows {
        objectName: "editPlaylistSkeleton"
        anchors.left: parent.left
        anchors.right: parent.right
        topInset: 70
        count: 5
        visible: st.status === EditPlaylistScreenState.Loading
    }

    Column {
        objectName: "editPlaylistError"
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 14
        visible: st.status === EditPlaylistScreenState.Error

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: 58517
            size: 48
            color: "#757575"
        }
        Text {
            objectName: "editPlaylistErrorText"
            width: parent.width
            text: st.error
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: "#B0B0B0"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
        MetallicButton {
            objectName: "editPlaylistRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 44
            label: "تلاش مجدد"
            onTapped: st.reload()
        }
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]
        visible: st.status === EditPlaylistScreenState.Ready

        Flickable {
            id: flick

            objectName: "editPlaylistPage"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true

            Column {
                id: body

                x: page.contentX
                width: page.contentWidth
                spacing: 16

                Item {
                    width: 1
                    height: 64
                }

                // The cover: the picked file, else the playlist's own, under a veil.
                Item {
                    id: coverBox

                    objectName: "editPlaylistCover"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(360, parent.width)
                    height: width * 9 / 16

                    Rectangle {
                        anchors.fill: parent
                        radius: 20
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#1C1C22" }
                            GradientStop { position: 1; color: "#0C0C0F" }
                        }
                    }
                    PlaylistCoverArt {
                        anchors.fill: parent
                        visible: !st.coverPicked && !remoteCover.ready
                    }
                    // The picked file while there is one, else the playlist's own cover.
                    RoundedImage {
                        id: remoteCover

                        objectName: "editPlaylistCoverImage"
                        anchors.fill: parent
                        radius: 20
                        decodeWidth: st.coverPicked ? 720 : 400
                        url: st.coverSource
                        localFile: st.coverPath
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 20
                        color: Qt.rgba(0, 0, 0, 0.3)
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 6

                        KitIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            glyph: 57394
                            size: 32
                            color: "white"
                        }
                        Text {
                            objectName: "editPlaylistCoverLabel"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: st.coverPicked ? "تغییر کاور" : "انتخاب کاور"
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pixelSize: 14
                            font.weight: 700
                        }
                    }
                    TapHandler {
                        cursorShape: Qt.PointingHandCursor
                        onTapped: st.pickCover(coverBox)
                    }
                }

                PlaylistForm {
                    namePrefix: "editPlaylist"
                    width: parent.width
                    name: st.name
                    description: st.description
                    onNameEdited: text => st.name = text
                    onDescriptionEdited: text => st.description = text
                }

                // The playlist's titles.
                Row {
                    width: parent.width
                    layoutDirection: Qt.RightToLeft
                    spacing: 10

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "آیتم‌های پلی‌لیست"
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 17
                        font.weight: 800
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: itemsChip.implicitWidth + 18
                        height: 26
                        radius: 13
                        color: Qt.rgba(1, 1, 1, 0.08)

                        Text {
                            id: itemsChip

                            objectName: "editPlaylistItemsChip"
                            anchors.centerIn: parent
                            text: st.itemsChip
                            textFormat: Text.PlainText
                            color: "#D0D0D0"
                            font.family: Theme.persianFamily
                            font.pixelSize: 12
                        }
                    }
                }
                Column {
                    objectName: "editPlaylistItems"
                    width: parent.width
                    spacing: 8

                    Repeater {
                        model: st.items

                        delegate: Rectangle {
                            id: item

                            required property int index
                            required property var movie

                            objectName: "editPlaylistItem" + item.index
                            width: page.contentWidth
                            height: 76
                            radius: 14
                            color: Theme.card
                            border.width: 0.6
                            border.color: Theme.border

                            Rectangle {
                                id: thumb

                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: 44
                                height: 60
                                radius: 8
                                color: "#1A1A1F"

                                KitIcon {
                                    anchors.centerIn: parent
                                    visible: !thumbImage.ready
                                    glyph: 59347
                                    size: 20
                                    color: "#55555C"
                                }
                                RoundedImage {
                                    id: thumbImage

                                    anchors.fill: parent
                                    radius: 8
                                    decodeWidth: 120
                                    url: item.movie.poster_url || ""
                                }
                            }
                            Text {
                                anchors.right: thumb.left
                                anchors.rightMargin: 12
                                anchors.left: removeIcon.right
                                anchors.leftMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: item.movie.title || ""
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignRight
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: Theme.textPrimary
                                font.family: Theme.persianFamily
                                font.pixelSize: 15
                            }
                            KitIcon {
                                id: removeIcon

                                objectName: "editPlaylistRemove" + item.index
                                anchors.left: parent.left
                                anchors.leftMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: 58745
                                size: 18
                                color: "#8A8A92"

                                TapHandler {
                                    cursorShape: Qt.PointingHandCursor
                                    onTapped: page.removing = item.index
                                }
                            }
                        }
                    }
                }

                // Titles to add.
                Row {
                    width: parent.width
                    layoutDirection: Qt.RightToLeft
                    spacing: 10

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "افزودن فیلم/سریال"
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 17
                        font.weight: 800
                    }
                    VioletBox {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: st.addedCount > 0
                        width: addedChip.implicitWidth + 18
                        height: 26
                        radius: 13

                        Text {
                            id: addedChip

                            objectName: "editPlaylistAddedChip"
                            anchors.centerIn: parent
                            text: st.addedChip
                            textFormat: Text.PlainText
                            color: "black"
                            font.family: Theme.persianFamily
                            font.pixelSize: 12
                            font.weight: 800
                        }
                    }
                }
                PremiumSegmented {
                    objectName: "editPlaylistKinds"
                    width: parent.width
                    height: 38
                    options: ["فیلم", "سریال"]
                    selectedIndex: st.kind
                    onIndexTapped: index => st.setKind(index)
                }
                PlaylistSearchField {
                    objectName: "editPlaylistSearch"
                    width: parent.width
                    text: st.searchText
                    onEdited: text => st.setSearchText(text)
                    onCleared: st.clearSearch()
                }
                Item {
                    width: parent.width
                    height: st.searchMode === EditPlaylistScreenState.SearchSpinner ? 200 : st.searchMode === EditPlaylistScreenState.SearchNoResults ? 100 : st.searchMode === EditPlaylistScreenState.SearchHint ? 140 : 0
                    visible: st.searchMode !== EditPlaylistScreenState.SearchList

                    BusyIndicator {
                        objectName: "editPlaylistSpinner"
                        anchors.centerIn: parent
                        visible: st.searchMode === EditPlaylistScreenState.SearchSpinner
                        running: visible
                    }
                    Text {
                        objectName: "editPlaylistSearchText"
                        anchors.centerIn: parent
                        visible: st.searchMode === EditPlaylistScreenState.SearchNoResults || st.searchMode === EditPlaylistScreenState.SearchHint
                        text: st.searchNote
                        textFormat: Text.PlainText
                        color: "#9E9E9E"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                    }
                }
                Column {
                    objectName: "editPlaylistResults"
                    width: parent.width
                    spacing: 14
                    visible: st.searchMode === EditPlaylistScreenState.SearchList

                    Repeater {
                        model: st.results

                        delegate: Item {
                            id: resultCell

                            required property int index
                            required property string title
                            required property string year
                            required property string posterUrl
                            required property bool selected

                            width: page.contentWidth
                            height: resultRow.height

                            PlaylistTitleRow {
                                id: resultRow

                                objectName: "editPlaylistResult" + resultCell.index
                                width: parent.width
                                title: resultCell.title
                                year: resultCell.year
                                posterUrl: resultCell.posterUrl
                                selected: resultCell.selected
                                onTapped: st.toggleResult(resultCell.index)
                            }
                        }
                    }
                }
                Rectangle {
                    objectName: "editPlaylistDelete"
                    width: parent.width
                    height: 48
                    radius: 14
                    color: deleteHover.hovered ? Qt.rgba(0.94, 0.27, 0.27, 0.08) : "transparent"
                    border.width: 1
                    border.color: "#EF4444"

                    Row {
                        anchors.centerIn: parent
                        layoutDirection: Qt.RightToLeft
                        spacing: 8

                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: 62236
                            size: 18
                            color: "#EF4444"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "حذف پلی‌لیست"
                            textFormat: Text.PlainText
                            color: "#EF4444"
                            font.family: Theme.persianFamily
                            font.pixelSize: 15
                            font.weight: 700
                        }
                    }
                    HoverHandler {
                        id: deleteHover

                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        onTapped: page.openDeleteSheet()
                    }
                }
                Item {
                    width: 1
                    height: 100
                }
            }
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "ویرایش پلی‌لیست"
        onBack: st.back()
    }
    // The save pill, the bar's trailing action.
    VioletBox {
        objectName: "editPlaylistSave"
        x: 16
        y: 10
        width: saveRow.implicitWidth + 28
        height: 36
        radius: 18
        visible: st.status === EditPlaylistScreenState.Ready
        opacity: st.saving ? 0.75 : 1

        Row {
            id: saveRow

            anchors.centerIn: parent
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: st.saving ? 59890 : 58327
                size: 14
                color: "black"
            }
            Text {
                objectName: "editPlaylistSaveLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: st.saving ? "در حال ذخیره..." : "ذخیره"
                textFormat: Text.PlainText
                color: "black"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.weight: 800
            }
        }
        // A mouse area, not a tap handler: the click must not also reach the page beneath.
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: if (!st.saving) st.save()
        }
    }

    ConfirmRemoveDialog {
        anchors.fill: parent
        z: 10
        namePrefix: "editPlaylistRemove"
        danger: true
        open: page.removing >= 0
        heading: "حذف از پلی‌لیست"
        question: page.removing >= 0 ? st.removeQuestion(page.removing) : ""
        confirmText: "حذف"
        onAnswered: confirmed => {
            const index = page.removing;
            page.removing = -1;
            if (confirmed)
                st.removeItem(index);
        }
    }

    Component {
        id: deleteSheetComponent

        EditPlaylistDeleteSheet {
            id: sheet

            onConfirmed: st.deletePlaylist()
            onClosed: {
                page.deleteSheet = null;
                sheet.destroy();
            }
        }
    }
}
