pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The continue-watching row: a horizontal list of cards, right to left, 170 px high.
ListView {
    id: root

    required property HomePageState state
    property real windowWidth: Window.width > 0 ? Window.width : 1280

    objectName: "homeCwList"
    implicitHeight: 170
    orientation: ListView.Horizontal
    layoutDirection: Qt.RightToLeft
    // The page mirrors its layouts; a mirrored right-to-left list would start at the left.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    // A sideways wheel or swipe, and Shift with the wheel, scroll the row; a plain wheel the page.
    RowScroll.enabled: true
    leftMargin: Kit.contentPadding(root.windowWidth)
    rightMargin: Kit.contentPadding(root.windowWidth)
    topMargin: 10
    spacing: 14
    clip: false
    // Cards are built as they scroll into view, as in the poster rows: the row is on the tab's
    // first screen, and cards beyond the window would only delay its first frame.
    cacheBuffer: 0
    model: root.state.continueWatching
    delegate: HomeCwCard {
        required property int index

        objectName: "cwCard" + index
        onOpened: root.state.openContinueWatching(index)
        onRemoveRequested: root.state.requestRemoveContinueWatching(index)
    }
}
