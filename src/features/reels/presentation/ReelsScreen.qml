pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// Tab 2 and the route "/reels": one reel at a time in a vertical pager, the feed tabs across the
// top, the refresh button on the left and the create button on the right. Behaviour lives in
// ReelsScreenState; the pager only animates to the page the state asks for.
Item {
    id: page

    objectName: "reelsScreen"

    // Set by the route table.
    property var reelId: 0
    property var openTarget: null
    // The shell turns this off while a screen is pushed over the tabs.
    property bool tickersEnabled: true
    // The page paints all of its area (black): the shell need not draw its background under it.
    readonly property bool coversShell: true
    // The colour under everything on the page.
    readonly property color backdrop: "black"
    // Set by the shell while it clears the window to `backdrop` under this page: the page's own
    // full-area rectangle is then left out, as a window without a GPU would shade every one of
    // its pixels again at each video frame of a playing reel, and clearing costs nearly nothing.
    property bool backdropByWindow: false
    readonly property alias reelsState: feed
    property ReelCommentsSheet commentsSheet: null
    // The shell's navigation bar floats over the top of a wide window (the tab only).
    readonly property real shellBar: !feed.routeInstance && Kit.useDesktopLayout(page.width) ? 84 : 0
    readonly property real headerHeight: 64
    readonly property real cardTop: page.shellBar + page.headerHeight
    // Below 800 px the shell's bottom bar (56 px, 16 px above the edge) covers the tab's foot.
    readonly property real bottomInset: !feed.routeInstance && !Kit.useDesktopLayout(page.width) ? 80 : 16
    readonly property real cardHeight: Math.max(0, page.height - page.cardTop - page.bottomInset)
    readonly property real cardWidth: Math.min(page.width - 24, page.cardHeight * 0.5625)

    // The one way the feed opens a reel's comments.
    function openComments(reelId, highlightCommentId, expandParentId) {
        if (page.commentsSheet)
            page.commentsSheet.destroy();
        page.commentsSheet = commentsComponent.createObject(page, {
            reelId: reelId,
            highlightCommentId: highlightCommentId,
            expandParentId: expandParentId
        });
        page.commentsSheet.openSheet(null);
    }

    ReelsScreenState {
        id: feed

        reelId: Number(page.reelId) || 0
        openTarget: page.openTarget
        shown: page.visible
        onCommentsRequested: (reelId, highlightCommentId, expandParentId) => page.openComments(reelId, highlightCommentId, expandParentId)
    }

    Component {
        id: commentsComponent

        ReelCommentsSheet {}
    }

    // The page is laid out by its sides, as drawn: refresh on the left, create on the right.
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Rectangle {
            objectName: "reelsBackdrop"
            anchors.fill: parent
            color: page.backdrop
            visible: !page.backdropByWindow
        }

        AmbientDecor {
            objectName: "reelsAmbient"
            anchors.fill: parent
            intensity: 0.8
            zones: ["topLeft", "bottomRight"]
            isStatic: !page.tickersEnabled
            // The playing card covers the field there: a window without a GPU would shade the
            // pictograms under it again at every video frame.
            hole: pager.visible ? Qt.rect(pager.x + pager.opaqueArea.x, pager.y + pager.opaqueArea.y, pager.opaqueArea.width, pager.opaqueArea.height) : Qt.rect(0, 0, 0, 0)
        }

        SkeletonReels {
            objectName: "reelsSkeleton"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: parent.height - page.bottomInset + 16
            // The placeholder draws its own header band of 90 px above its card.
            topInset: Math.max(0, page.cardTop - 90)
            visible: feed.loading
        }

        Text {
            objectName: "reelsEmptyText"
            anchors.centerIn: parent
            visible: !feed.loading && feed.count === 0
            text: feed.emptyText
            textFormat: Text.PlainText
            color: Theme.textMuted
            font: Theme.bodyLarge
        }

        ReelPager {
            id: pager

            objectName: "reelsPager"
            anchors.fill: parent
            anchors.topMargin: page.cardTop
            anchors.bottomMargin: page.bottomInset
            visible: !feed.loading && feed.count > 0
            pagerState: feed
            cardWidth: page.cardWidth
            cardHeight: page.cardHeight
        }

        // The tab header: blurred and darkened behind the labels, fading out downwards.
        Rectangle {
            objectName: "reelsHeader"
            anchors.left: parent.left
            anchors.right: parent.right
            y: page.shellBar
            height: page.headerHeight
            visible: !feed.loading
            gradient: Gradient {
                GradientStop { position: 0; color: "#CC000000" }
                GradientStop { position: 1; color: "#00000000" }
            }
        }

        Row {
            objectName: "reelsTabs"
            anchors.horizontalCenter: parent.horizontalCenter
            layoutDirection: Qt.RightToLeft
            y: page.shellBar + (page.headerHeight - height) / 2
            spacing: 12

            Repeater {
                model: ["برای تو", "دنبال‌شده"]

                delegate: Text {
                    id: tabLabel

                    required property int index
                    required property string modelData

                    objectName: "reelsTab" + index
                    anchors.verticalCenter: parent.verticalCenter
                    text: tabLabel.modelData
                    textFormat: Text.PlainText
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(16)
                    font.bold: feed.tab === tabLabel.index
                    color: feed.tab === tabLabel.index ? "white" : "#80FFFFFF"
                    // The dot sits between the two labels.
                    Rectangle {
                        visible: tabLabel.index === 0
                        width: 4
                        height: 4
                        radius: 2
                        color: "#80FFFFFF"
                        anchors.verticalCenter: parent.verticalCenter
                        x: -8
                    }
                    TapHandler {
                        onTapped: feed.switchTab(tabLabel.index)
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }

        // Refresh, at the top left.
        Rectangle {
            id: refreshButton

            objectName: "reelsRefreshButton"
            x: 16
            y: page.shellBar + (page.headerHeight - height) / 2
            width: 40
            height: 40
            radius: 20
            color: refreshHover.hovered ? "#33FFFFFF" : "#1AFFFFFF"
            border.color: "#26FFFFFF"
            Behavior on color { ColorAnimation { duration: 180 } }

            KitIcon {
                id: refreshGlyph

                anchors.centerIn: parent
                glyph: 0xEF4B
                size: 18
                color: refreshHover.hovered ? "white" : "#CCFFFFFF"
                Behavior on color { ColorAnimation { duration: 180 } }

                RotationAnimation on rotation {
                    running: feed.loading && page.tickersEnabled
                    loops: Animation.Infinite
                    from: 0
                    to: 360
                    duration: 900
                    onStopped: refreshGlyph.rotation = 0
                }
            }
            HoverHandler {
                id: refreshHover

                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: feed.refresh()
            }
        }

        // Create, at the top right.
        Item {
            objectName: "reelsCreateButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: page.shellBar + (page.headerHeight - height) / 2
            width: createBox.width
            height: createBox.height

            KitShadow {
                target: createBox
                radius: 20
                blur: createHover.hovered ? 18 : 8
                offsetY: createHover.hovered ? 4 : 2
                color: createHover.hovered ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.45) : Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.18)
                Behavior on blur { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                Behavior on offsetY { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
            }
            Rectangle {
                id: createBox

                width: createRow.implicitWidth + 28
                height: 40
                radius: 20
                gradient: Gradient {
                    orientation: Gradient.Horizontal

                    GradientStop { position: 0; color: Theme.accentLight }
                    GradientStop { position: 1; color: Theme.accent }
                }

                Row {
                    id: createRow

                    anchors.centerIn: parent
                    spacing: 6

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xEE7F
                        size: 15
                        color: "black"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "ريل جدید"
                        textFormat: Text.PlainText
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(14)
                        font.bold: true
                        color: "black"
                    }
                }
            }
            HoverHandler {
                id: createHover

                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: feed.createReel()
            }
        }
    }
}
