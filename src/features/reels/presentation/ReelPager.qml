pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The vertical pager of reel cards that the feed and the full-screen viewer share: one card a
// page, centred, moved only by its state (the wheel, a flick, the arrows); it animates to the
// page the state asks for over 220 ms.
ListView {
    id: pager

    property ReelPagerState pagerState: null
    property real cardWidth: width
    property real cardHeight: height
    // The card of the shown page, once it is built.
    property ReelCard shownCard: null
    // Where the shown card covers the pager whole (its video up), as the card moves too; empty
    // while nothing does. What lies under it need not be drawn.
    readonly property rect opaqueArea: {
        const c = pager.shownCard;
        if (!c || !c.videoCovers || !c.parent)
            return Qt.rect(0, 0, 0, 0);
        const top = Math.max(0, c.parent.y + pager.contentItem.y + c.y);
        const bottom = Math.min(pager.height, c.parent.y + pager.contentItem.y + c.y + c.height);
        return bottom > top ? Qt.rect(c.parent.x + c.x, top, c.width, bottom - top) : Qt.rect(0, 0, 0, 0);
    }

    function showPage(target, animate) {
        pageAnimation.stop();
        const y = target * pager.height;
        if (animate && pager.height > 0) {
            pageAnimation.to = y;
            pageAnimation.start();
        } else {
            pager.positionViewAtIndex(target, ListView.Beginning);
        }
    }

    model: pager.pagerState ? pager.pagerState.cards : null
    orientation: ListView.Vertical
    // Pages change only through the state: the wheel, a flick, the arrows.
    interactive: false
    clip: true
    cacheBuffer: Math.max(0, height)
    boundsBehavior: Flickable.StopAtBounds

    onHeightChanged: pager.positionViewAtIndex(pager.pagerState ? pager.pagerState.currentPage : 0, ListView.Beginning)

    Connections {
        target: pager.pagerState

        function onPageRequested(page, animate) {
            pager.showPage(page, animate);
        }
    }

    NumberAnimation {
        id: pageAnimation

        target: pager
        property: "contentY"
        duration: 220
        easing.type: Easing.OutCubic
    }

    delegate: Item {
        id: slot

        required property int index
        required property double reelId
        required property string thumbnailUrl
        required property string posterName
        required property string posterInitial
        required property string avatarUrl
        required property bool verified
        required property string caption
        required property bool hasChip
        required property string chipTitle
        required property string chipYear
        required property string likesText
        required property string commentsText
        required property bool liked
        required property bool saved

        width: pager.width
        height: pager.height

        ReelCard {
            id: reelCard

            objectName: "reelCard" + slot.index
            anchors.horizontalCenter: parent.horizontalCenter
            width: pager.cardWidth
            height: pager.cardHeight
            feedState: pager.pagerState
            index: slot.index
            controller: pager.pagerState && pager.pagerState.poolRevision >= 0 ? pager.pagerState.controllerObjectAt(slot.index) : null
            active: pager.pagerState !== null && slot.index === pager.pagerState.currentPage
            showSpinner: pager.pagerState !== null && slot.index === pager.pagerState.currentPage && pager.pagerState.videoLoading
            muted: pager.pagerState !== null && pager.pagerState.muted
            thumbnailUrl: slot.thumbnailUrl
            posterName: slot.posterName
            posterInitial: slot.posterInitial
            avatarUrl: slot.avatarUrl
            verified: slot.verified
            caption: slot.caption
            hasChip: slot.hasChip
            chipTitle: slot.chipTitle
            chipYear: slot.chipYear
            likesText: slot.likesText
            commentsText: slot.commentsText
            liked: slot.liked
            saved: slot.saved
        }
        Binding {
            target: pager
            property: "shownCard"
            value: reelCard
            when: reelCard.active
            restoreMode: Binding.RestoreNone
        }
    }

    WheelHandler {
        objectName: "reelsWheel"
        target: null
        onWheel: (event) => {
            if (pager.pagerState)
                pager.pagerState.wheel(event.angleDelta.x, event.angleDelta.y);
        }
    }
    DragHandler {
        objectName: "reelsFlick"
        target: null
        xAxis.enabled: false
        onActiveChanged: {
            if (!active && pager.pagerState)
                pager.pagerState.flick(centroid.velocity.y);
        }
    }
}
