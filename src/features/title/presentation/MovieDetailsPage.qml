pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The title page (route "/movie"): header, action card, related titles, with the page's own
// top bar and, while a title opened by id only waits for its details, the loading skeleton.
// Behaviour lives in TitlePageState; positions below are physical (right to left by hand).
Item {
    id: page

    objectName: "movieDetailsPage"

    // Route settings.
    property var movie
    property var movieId
    property var scrollToCommentId
    property var highlightReplyId

    readonly property alias pageState: titleState
    readonly property bool desktop: Kit.useDesktopLayout(page.width)
    readonly property bool wide: page.width >= 900
    readonly property real padding: Kit.contentPadding(page.width)
    readonly property real topInset: 0
    property LinkPickerSheet linkPicker: null

    function openLinkPicker(download) {
        if (page.linkPicker)
            return;
        page.linkPicker = pickerComponent.createObject(page, {"movie": titleState.movieValue(), "download": download});
        page.linkPicker.openSheet(null);
    }

    TitlePageState {
        id: titleState

        movie: page.movie
        movieId: page.movieId
        scrollToCommentId: page.scrollToCommentId
        highlightReplyId: page.highlightReplyId
        onLinkPickerRequested: download => page.openLinkPicker(download)
    }

    // Opened at a comment: once the first cast and comment loads are in, glide to the end of
    // the page, where the comments section finds the comment itself.
    Connections {
        target: titleState

        function onInitialContentReady() {
            if (page.scrollToCommentId !== undefined && page.scrollToCommentId !== null)
                focusDelay.start();
        }
    }
    Timer {
        id: focusDelay

        objectName: "commentFocusDelay"
        interval: 350
        onTriggered: focusScroll.start()
    }
    NumberAnimation {
        id: focusScroll

        objectName: "commentFocusScroll"
        target: list
        property: "contentY"
        to: Math.max(0, list.contentHeight - list.height)
        duration: 650
        easing.type: Easing.OutCubic
    }

    Component {
        id: pickerComponent

        LinkPickerSheet {
            id: sheet

            onClosed: {
                page.linkPicker = null;
                sheet.destroy();
            }
        }
    }

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Rectangle {
            anchors.fill: parent
            color: "#0A0A0A"
        }
        // The drifting field of faint cinema pictograms behind the page.
        AmbientDecor {
            objectName: "titleAmbient"
            anchors.fill: parent
        }

        Flickable {
            id: list

            objectName: "titleList"
            anchors.fill: parent
            visible: titleState.usable
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            onContentYChanged: titleState.setScrollOffset(list.contentY)

            Column {
                id: content

                width: list.width

                TitleHeader {
                    objectName: "titleHeader"
                    width: parent.width
                    pageState: titleState
                    desktop: page.desktop
                    padding: page.padding
                    topInset: page.topInset
                }
                TitleActionCard {
                    objectName: "titleActionCard"
                    width: parent.width
                    pageState: titleState
                    wide: page.wide
                }
                RelatedTitlesRow {
                    objectName: "relatedTitles"
                    width: parent.width
                    pageState: titleState
                    padding: page.padding
                }
                Item {
                    width: 1
                    height: 140
                }
            }
        }

        // Darkens the top as the page scrolls.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            height: 130
            opacity: titleState.scrollProgress
            Behavior on opacity { NumberAnimation { duration: 200 } }
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.88) }
                GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.45) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0) }
            }
        }

        TitleTopBar {
            objectName: "titleTopBar"
            anchors.left: parent.left
            anchors.right: parent.right
            topInset: page.topInset
            title: titleState.title
            progress: titleState.scrollProgress
            saved: titleState.isSaved
            showSave: titleState.usable
            onBack: titleState.back()
            onToggleSave: titleState.toggleSave()
        }

        // A title opened by id alone waits for its details behind the skeleton.
        TitleDetailsSkeleton {
            objectName: "titleSkeleton"
            anchors.fill: parent
            visible: titleState.usable && titleState.loading && !titleState.hasRecord
            wide: page.wide
            padding: page.padding
            topInset: page.topInset
            onBack: titleState.back()
        }

        // No usable title (or one that could not be loaded).
        Column {
            objectName: "titleErrorState"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            spacing: 12
            visible: !titleState.usable || (!titleState.hasRecord && !titleState.loadingDetails)

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 0xE495
                size: 40
                color: "#666666"
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "این عنوان در دسترس نیست"
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(15)
                font.weight: 600
            }
            Rectangle {
                objectName: "titleErrorBack"
                anchors.horizontalCenter: parent.horizontalCenter
                width: backText.implicitWidth + 32
                height: backText.implicitHeight + 16
                radius: 12
                color: "#141414"
                border.width: 0.5
                border.color: "#222222"

                Text {
                    id: backText

                    anchors.centerIn: parent
                    text: "بازگشت"
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(12)
                }
                TapHandler {
                    onTapped: titleState.back()
                }
            }
        }
    }
}
