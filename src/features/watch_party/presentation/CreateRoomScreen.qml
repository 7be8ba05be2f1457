pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The create-room screen over the whole window: the back button and "ساخت روم", the title
// search, and a grid of titles; a series opens the episode sheet, a movie (or the chosen
// episode) the quality sheet, whose confirmation creates the room. Behaviour lives in
// CreateRoomScreenState.
Item {
    id: root

    readonly property alias createState: screenState
    property RoomEpisodeSheet episodeSheet: null
    property RoomQualitySheet qualitySheet: null

    // The screen has gone; the opener destroys it.
    signal closed()

    objectName: "createRoomScreen"
    anchors.fill: parent
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    CreateRoomScreenState {
        id: screenState

        sheetOpen: root.episodeSheet !== null || root.qualitySheet !== null
        onCloseRequested: {
            if (root.episodeSheet)
                root.episodeSheet.close();
            if (root.qualitySheet)
                root.qualitySheet.close();
            root.closed();
        }
        onEpisodeSheetRequested: title => {
            root.episodeSheet = episodeSheetComponent.createObject(root, {title: title});
            root.episodeSheet.openSheet(null);
        }
        onQualitySheetRequested: args => {
            root.qualitySheet = qualitySheetComponent.createObject(root, {title: args});
            root.qualitySheet.openSheet(null);
        }
        onSheetsCloseRequested: {
            if (root.episodeSheet)
                root.episodeSheet.close();
            if (root.qualitySheet)
                root.qualitySheet.close();
        }
    }

    // On the root navigator as a full screen: the back action closes it after the sheets and
    // the screen's own handler (which clears the search first).
    RootNavEntry {
        active: true
        popup: false
        onPopRequested: screenState.close()
    }

    // Swallows the pointer: nothing beneath reacts while the screen is up.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: wheel => {
            wheel.accepted = true;
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    Item {
        id: header

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 64

        AppBarIconButton {
            objectName: "createRoomBack"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            glyph: 0xE08F
            enabled: !screenState.creating
            opacity: enabled ? 1 : 0.4
            onTapped: screenState.close()
        }
        Text {
            anchors.centerIn: parent
            text: "ساخت روم"
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    Rectangle {
        id: searchBox

        anchors.top: header.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(560, root.width - 32)
        height: 48
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: search.activeFocus ? 1.2 : 1
        border.color: search.activeFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.08)

        KitIcon {
            id: searchIcon

            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            glyphName: "search"
            size: 16
            color: "#8A8A92"
        }
        TextField {
            id: search

            objectName: "createRoomSearch"
            anchors.right: searchIcon.left
            anchors.left: clear.visible ? clear.right : parent.left
            anchors.rightMargin: 8
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: TextInput.AlignRight
            placeholderText: "جستجوی فیلم..."
            placeholderTextColor: "#66666E"
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 14
            background: Item {}
            text: screenState.searchText
            onTextEdited: screenState.searchText = search.text
        }
        KitIcon {
            id: clear

            objectName: "createRoomClear"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            visible: screenState.searchText.length > 0
            glyphName: "cross-small"
            size: 16
            color: "#8A8A92"

            TapHandler {
                cursorShape: Qt.PointingHandCursor
                onTapped: screenState.clearSearch()
            }
        }
    }

    Item {
        id: body

        readonly property int columns: screenState.columnsFor(root.width)
        readonly property real cellWidth: (body.width - 32 - (body.columns - 1) * 10) / body.columns

        anchors.top: searchBox.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        SkeletonMovieGrid {
            objectName: "createRoomSkeleton"
            anchors.fill: parent
            visible: screenState.loading || screenState.searching
            columns: body.columns
            tileCount: body.columns * 3
            aspect: 0.55
            insetLeft: 16
            insetRight: 16
        }
        Text {
            objectName: "createRoomEmpty"
            anchors.centerIn: parent
            visible: !screenState.loading && !screenState.searching && screenState.titles.count === 0
            text: "فیلمی یافت نشد"
            textFormat: Text.PlainText
            color: "#8A8A92"
            font.family: Theme.persianFamily
            font.pixelSize: 15
        }
        GridView {
            id: grid

            objectName: "createRoomGrid"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 6
            visible: !screenState.loading && !screenState.searching && screenState.titles.count > 0
            clip: true
            layoutDirection: Qt.RightToLeft
            cellWidth: body.cellWidth + 10
            cellHeight: body.cellWidth / 0.55 + 10
            boundsBehavior: Flickable.StopAtBounds
            model: screenState.titles

            delegate: HoverLift {
                id: cell

                required property int index
                required property string title
                required property string poster
                required property bool isSeries

                objectName: "titleCard" + cell.index
                width: body.cellWidth
                height: body.cellWidth / 0.55
                liftScale: 1.025
                lift: 0.018

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: "#18181C"
                    clip: true

                    KitIcon {
                        anchors.centerIn: parent
                        visible: !posterImage.ready
                        glyphName: "film"
                        size: 22
                        color: "#44444C"
                    }
                    RoundedImage {
                        id: posterImage

                        anchors.fill: parent
                        radius: 14
                        decodeWidth: 320
                        url: cell.poster
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: parent.height * 0.42
                        radius: 14
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#00000000" }
                            GradientStop { position: 1; color: "#E6000000" }
                        }
                    }
                    Text {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        text: cell.title
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        objectName: "seriesBadge"
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.margins: 6
                        visible: cell.isSeries
                        width: seriesText.implicitWidth + 12
                        height: 20
                        radius: 10
                        color: Theme.accent

                        Text {
                            id: seriesText

                            anchors.centerIn: parent
                            text: "سریال"
                            textFormat: Text.PlainText
                            color: "black"
                            font.family: Theme.persianFamily
                            font.pixelSize: 10
                            font.weight: Font.Bold
                        }
                    }
                }
                TapHandler {
                    cursorShape: Qt.PointingHandCursor
                    onTapped: {
                        search.focus = false;
                        screenState.openTitle(cell.index);
                    }
                }
            }
        }
    }

    // While the room is being created: the whole screen waits.
    Rectangle {
        objectName: "creatingOverlay"
        anchors.fill: parent
        visible: screenState.creating
        color: Qt.rgba(0, 0, 0, 0.75)

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
        Column {
            anchors.centerIn: parent
            spacing: 12

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: screenState.creating
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "در حال ورود به روم"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "لطفاً صبر کنید..."
                textFormat: Text.PlainText
                color: "#A0A0A8"
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }
        }
    }

    KitSnackBar {
        objectName: "createRoomSnackBar"
        text: screenState.snack.text
        shown: screenState.snack.shown
        danger: screenState.snack.danger
        onClosed: screenState.snack.hide()
    }

    Component {
        id: episodeSheetComponent

        RoomEpisodeSheet {
            id: sheet

            onEpisodeChosen: episode => screenState.episodeChosen(episode)
            onClosed: {
                if (root.episodeSheet === sheet)
                    root.episodeSheet = null;
                sheet.destroy();
            }
        }
    }
    Component {
        id: qualitySheetComponent

        RoomQualitySheet {
            id: sheet

            onConfirmed: (quality, url) => screenState.qualityConfirmed(quality, url)
            onClosed: {
                if (root.qualitySheet === sheet)
                    root.qualitySheet = null;
                sheet.destroy();
            }
        }
    }
}
