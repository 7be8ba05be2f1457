pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// "/create-playlist": the wizard of the user's playlists, the details and the titles.
// Behaviour lives in CreatePlaylistScreenState.
Rectangle {
    id: page

    objectName: "createPlaylistScreen"

    // True: open at the details step.
    property bool startAtCreate: false
    readonly property alias pageState: st
    readonly property real contentWidth: Math.min(880, page.width - 40)
    readonly property real contentX: (page.width - page.contentWidth) / 2

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    CreatePlaylistScreenState {
        id: st

        startAtCreate: page.startAtCreate
        onReleaseFocus: page.forceActiveFocus()
        onStepChanged: flick.contentY = flick.originY
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        Flickable {
            id: flick

            objectName: "createPlaylistPage"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true

            Column {
                id: body

                width: flick.width

                Item {
                    width: 1
                    height: 80
                }

                // ---- step 0: the user's playlists ----
                Item {
                    objectName: "createPlaylistOwn"
                    width: page.width
                    height: st.ownStatus === CreatePlaylistScreenState.Ready ? ownGrid.height + 40 : 300
                    visible: st.step === 0

                    SkeletonPlaylistRows {
                        objectName: "createPlaylistOwnSkeleton"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        count: 4
                        visible: st.ownStatus === CreatePlaylistScreenState.Loading
                    }
                    Text {
                        objectName: "createPlaylistOwnError"
                        anchors.centerIn: parent
                        width: parent.width - 64
                        visible: st.ownStatus === CreatePlaylistScreenState.Error
                        text: st.ownError
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: "#9E9E9E"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                    }
                    Column {
                        objectName: "createPlaylistOwnEmpty"
                        anchors.centerIn: parent
                        spacing: 14
                        visible: st.ownStatus === CreatePlaylistScreenState.Empty

                        KitIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            glyph: 61034
                            size: 56
                            color: "#66666E"
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: st.ownEmptyText
                            textFormat: Text.PlainText
                            color: "#9E9E9E"
                            font.family: Theme.persianFamily
                            font.pixelSize: 15
                        }
                    }
                    Grid {
                        id: ownGrid

                        readonly property real cell: (width - 4 * 10) / 5

                        objectName: "createPlaylistOwnGrid"
                        x: 20
                        width: page.width - 40
                        columns: 5
                        spacing: 10
                        layoutDirection: Qt.RightToLeft
                        visible: st.ownStatus === CreatePlaylistScreenState.Ready

                        Repeater {
                            model: st.ownPlaylists

                            delegate: Item {
                                id: ownCell

                                required property int index
                                required property string cover
                                required property string name
                                required property var titleCount
                                required property var likeCount

                                width: ownGrid.cell
                                height: ownGrid.cell

                                PlaylistCard {
                                    objectName: "createPlaylistCard" + ownCell.index
                                    anchors.fill: parent
                                    cover: ownCell.cover
                                    name: ownCell.name
                                    titleCount: ownCell.titleCount
                                    likeCount: ownCell.likeCount
                                    onTapped: st.openPlaylist(ownCell.index)
                                }
                            }
                        }
                    }
                }

                // ---- step 1: the details ----
                Column {
                    x: page.contentX
                    width: page.contentWidth
                    spacing: 18
                    visible: st.step === 1

                    PlaylistStepBar {
                        width: parent.width
                        current: 0
                    }
                    Rectangle {
                        id: coverBox

                        objectName: "createPlaylistCover"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(360, parent.width)
                        height: width * 9 / 16
                        radius: 20
                        color: "#111114"
                        border.width: 1.2
                        border.color: st.coverPath.length > 0 ? Theme.accent : "#3A3A40"
                        clip: true

                        RoundedImage {
                            objectName: "createPlaylistCoverImage"
                            anchors.fill: parent
                            anchors.margins: coverBox.border.width
                            radius: coverBox.radius - coverBox.border.width
                            decodeWidth: 720
                            visible: st.coverPath.length > 0
                            localFile: st.coverPath
                        }
                        Column {
                            anchors.centerIn: parent
                            spacing: 8
                            visible: st.coverPath.length === 0

                            KitIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                glyph: 57394
                                size: 40
                                color: "#8A8A92"
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "انتخاب کاور"
                                textFormat: Text.PlainText
                                color: "#D0D0D0"
                                font.family: Theme.persianFamily
                                font.pixelSize: 14
                                font.weight: 700
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "کاور الزامی است"
                                textFormat: Text.PlainText
                                color: "#EF4444"
                                font.family: Theme.persianFamily
                                font.pixelSize: 12
                            }
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.margins: 10
                            visible: st.coverPath.length > 0
                            width: changeText.implicitWidth + 20
                            height: 28
                            radius: 10
                            color: Qt.rgba(0, 0, 0, 0.65)

                            Text {
                                id: changeText

                                anchors.centerIn: parent
                                text: "تغییر کاور"
                                textFormat: Text.PlainText
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pixelSize: 12
                            }
                        }
                        TapHandler {
                            cursorShape: Qt.PointingHandCursor
                            onTapped: st.pickCover(coverBox)
                        }
                    }
                    PlaylistForm {
                        id: form

                        namePrefix: "createPlaylist"
                        width: parent.width
                        namePlaceholder: "مثلاً: فیلم‌های ترسناک جمعه شب"
                        descriptionPlaceholder: "توضیحات پلی‌لیست..."
                        name: st.name
                        description: st.description
                        onNameEdited: text => st.name = text
                        onDescriptionEdited: text => st.description = text
                    }
                    MetallicButton {
                        objectName: "createPlaylistNext"
                        width: parent.width
                        height: 50
                        label: "مرحله بعد"
                        glyph: 57486
                        onTapped: st.next()
                    }
                    // Tab between the name and the description; Enter in the name goes on, the
                    // step's one action.
                    FormKeys {
                        fields: [form.nameInput, form.descriptionInput]
                        submitOnEnter: true
                        onSubmitted: st.next()
                    }
                    Item {
                        width: 1
                        height: 60
                    }
                }

                // ---- step 2: the titles ----
                Column {
                    x: page.contentX
                    width: page.contentWidth
                    spacing: 14
                    visible: st.step === 2

                    PlaylistStepBar {
                        width: parent.width
                        current: 1
                    }
                    PremiumSegmented {
                        objectName: "createPlaylistKinds"
                        width: parent.width
                        height: 38
                        options: ["فیلم", "سریال"]
                        selectedIndex: st.kind
                        onIndexTapped: index => st.setKind(index)
                    }
                    PlaylistSearchField {
                        id: search

                        objectName: "createPlaylistSearch"
                        width: parent.width
                        text: st.searchText
                        onEdited: text => st.setSearchText(text)
                        onCleared: st.clearSearch()
                    }
                    Text {
                        objectName: "createPlaylistSelected"
                        width: parent.width
                        visible: st.selectedCount > 0
                        text: st.selectedText
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        color: Theme.accent
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: 700
                    }
                    Item {
                        width: parent.width
                        height: 200
                        visible: st.bodyMode !== CreatePlaylistScreenState.BodyList

                        BusyIndicator {
                            objectName: "createPlaylistSpinner"
                            anchors.centerIn: parent
                            visible: st.bodyMode === CreatePlaylistScreenState.BodySpinner
                            running: visible
                        }
                        Text {
                            objectName: "createPlaylistBodyText"
                            anchors.centerIn: parent
                            width: parent.width - 40
                            visible: st.bodyMode === CreatePlaylistScreenState.BodyFailure || st.bodyMode === CreatePlaylistScreenState.BodyEmpty
                            text: st.bodyText
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            color: "#9E9E9E"
                            font.family: Theme.persianFamily
                            font.pixelSize: 14
                        }
                    }
                    Column {
                        objectName: "createPlaylistTitles"
                        width: parent.width
                        spacing: 14
                        visible: st.bodyMode === CreatePlaylistScreenState.BodyList

                        Repeater {
                            model: st.titles

                            delegate: Item {
                                id: titleCell

                                required property int index
                                required property string title
                                required property string year
                                required property string posterUrl
                                required property bool selected

                                width: page.contentWidth
                                height: titleRow.height

                                PlaylistTitleRow {
                                    id: titleRow

                                    objectName: "createPlaylistTitle" + titleCell.index
                                    width: parent.width
                                    title: titleCell.title
                                    year: titleCell.year
                                    posterUrl: titleCell.posterUrl
                                    selected: titleCell.selected
                                    onTapped: st.toggle(titleCell.index)
                                }
                            }
                        }
                    }
                    Item {
                        width: 1
                        height: 80
                    }
                }
            }
        }
    }

    // The create bar of the titles step, fixed over the list.
    Rectangle {
        objectName: "createPlaylistBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 96
        visible: st.step === 2
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.45; color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.92) }
            GradientStop { position: 1; color: Theme.background }
        }

        // The bar takes the clicks that miss its button, so they never reach a row beneath.
        MouseArea {
            anchors.fill: parent
        }
        // The page colour under the button: dimmed, it shows no row through it.
        Rectangle {
            x: submit.x
            y: submit.y
            width: submit.width
            height: submit.height
            radius: submit.cornerRadius
            color: Theme.background
        }
        MetallicButton {
            id: submit

            objectName: "createPlaylistSubmit"
            x: page.contentX
            y: parent.height - height - 20
            width: page.contentWidth
            height: 48
            label: st.createLabel
            enabled: st.canCreate
            opacity: st.canCreate ? 1 : 0.4
            onTapped: st.submit()
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: st.title
        onBack: st.back()
    }
    AppBarIconButton {
        objectName: "createPlaylistAdd"
        x: 16
        y: 8
        size: 40
        glyph: 61055
        visible: st.step === 0
        onTapped: st.addNew()
    }
}
