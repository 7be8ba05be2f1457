pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The comments section of a title page: the sort and write buttons, then placeholders, the
// failure with a retry, an empty note, or the comment cards with their replies. With `fill`
// the list scrolls inside the section's height; otherwise it takes its full height and shows
// further pages on request.
Item {
    id: root

    property TitlePageState pageState
    property bool fill: false
    readonly property alias tabState: tab
    readonly property real bodyHeight: {
        if (tab.loading || tab.error.length > 0 || tab.empty)
            return 200;
        return list.contentHeight + (moreButton.visible ? moreButton.height + 12 : 0);
    }
    property CommentComposerSheet composer: null
    property CommentSortSheet sortSheet: null
    property CommentDeleteSheet deleteSheet: null

    objectName: "commentsTab"
    implicitHeight: 38 + 18 + root.bodyHeight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    function openComposer(parentId, name) {
        if (root.composer)
            return;
        root.composer = composerComponent.createObject(root, {"tab": tab, "parentCommentId": parentId, "replyToName": name || ""});
        root.composer.openSheet(null);
    }
    function openSort() {
        if (root.sortSheet)
            return;
        root.sortSheet = sortComponent.createObject(root, {"tab": tab});
        root.sortSheet.openSheet(null);
    }
    function openDelete(commentId) {
        if (root.deleteSheet)
            return;
        root.deleteSheet = deleteComponent.createObject(root, {"tab": tab, "commentId": commentId});
        root.deleteSheet.openSheet(null);
    }

    CommentsTabState {
        id: tab

        pageState: root.pageState
        onFocusRowRequested: (row, replyRow) => {
            focusTimer.pendingReply = replyRow;
            focusTimer.pendingRow = row;
        }
    }
    // After the next frame, the focused card glides to 30 % of the viewport, or higher when the
    // highlighted reply under it would stay below the viewport. The list lays out the cards it
    // passes on the way and moves its origin as their real heights replace its estimates, so
    // the glide runs in distances from the origin, not in fixed content positions.
    Timer {
        id: focusTimer

        property int pendingRow: -1
        property int pendingReply: -1
        // The highlighted reply's row of the glide that runs (-1: none).
        property int reply: -1
        // Distance of the viewport's top from the list's origin while the glide runs.
        property real offset: 0

        interval: 16
        running: focusTimer.pendingRow >= 0
        onTriggered: {
            const row = focusTimer.pendingRow;
            const reply = focusTimer.pendingReply;
            focusTimer.pendingRow = -1;
            focusTimer.pendingReply = -1;
            focusTimer.reply = reply;
            if (!root.fill)
                return;
            list.positionViewAtIndex(row, ListView.Beginning);
            const cardTop = list.contentY - list.originY;
            let target = cardTop - list.height * 0.3;
            if (reply >= 0) {
                list.positionViewAtIndex(reply, ListView.End);
                target = Math.min(cardTop, Math.max(target, list.contentY - list.originY));
            }
            list.positionViewAtEnd();
            target = Math.max(0, Math.min(target, list.contentY - list.originY));
            list.positionViewAtBeginning();
            focusTimer.offset = list.contentY - list.originY;
            focusScroll.to = target;
            focusScroll.start();
        }
        onOffsetChanged: {
            if (focusScroll.running)
                list.contentY = list.originY + focusTimer.offset;
        }
    }
    NumberAnimation {
        id: focusScroll

        objectName: "commentsFocusScroll"
        target: focusTimer
        property: "offset"
        duration: 550
        easing.type: Easing.OutCubic
        onFinished: {
            list.contentY = list.originY + focusTimer.offset;
            // Where the estimates were far off, the reply is brought fully into view at the end.
            if (focusTimer.reply >= 0)
                list.positionViewAtIndex(focusTimer.reply, ListView.Contain);
        }
    }

    Component {
        id: composerComponent

        CommentComposerSheet {
            id: sheet

            onClosed: {
                root.composer = null;
                sheet.destroy();
            }
        }
    }
    Component {
        id: sortComponent

        CommentSortSheet {
            id: sheet

            onClosed: {
                root.sortSheet = null;
                sheet.destroy();
            }
        }
    }
    Component {
        id: deleteComponent

        CommentDeleteSheet {
            id: sheet

            onClosed: {
                root.deleteSheet = null;
                sheet.destroy();
            }
        }
    }

    // Sort (start, the right) and write (end).
    Rectangle {
        objectName: "commentsSortButton"
        anchors.right: parent.right
        width: sortRow.implicitWidth + 24
        height: 38
        radius: 12
        color: "#141414"

        Row {
            id: sortRow

            anchors.centerIn: parent
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE7D7
                size: 14
                color: "#B0B0B0"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: tab.sortLabel
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(12.5)
                font.weight: Font.DemiBold
            }
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE090
                size: 14
                color: "#666666"
            }
        }
        TapHandler {
            onTapped: root.openSort()
        }
    }
    Item {
        objectName: "commentsWriteButton"
        anchors.left: parent.left
        width: writeRow.implicitWidth + 26
        height: 38

        VioletBox {
            anchors.fill: parent
            radius: 12
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 0.5
            border.color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.15)
        }
        Row {
            id: writeRow

            anchors.centerIn: parent
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE6C5
                size: 14
                color: "black"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "نظر بنویسید"
                color: "black"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(12.5)
                font.weight: Font.Bold
            }
        }
        TapHandler {
            onTapped: root.openComposer(undefined, "")
        }
    }

    Item {
        id: body

        y: 38 + 18
        width: parent.width
        height: root.fill ? parent.height - y : root.bodyHeight

        SkeletonBase {
            visible: tab.loading
            width: parent.width
            height: 200

            SkeletonListItems {
                width: parent.width
                count: 4
                topInset: 0
                avatar: true
            }
        }
        Column {
            objectName: "commentsError"
            visible: !tab.loading && tab.error.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            y: (200 - implicitHeight) / 2
            width: parent.width - 32
            spacing: 10

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 0xE495
                size: 40
                color: "#666666"
            }
            Text {
                width: parent.width
                text: tab.error
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "#666666"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(12)
            }
            Rectangle {
                objectName: "commentsRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: retryText.implicitWidth + 32
                height: retryText.implicitHeight + 16
                radius: 12
                color: "#141414"
                border.width: 0.5
                border.color: "#222222"

                Text {
                    id: retryText

                    anchors.centerIn: parent
                    text: "تلاش مجدد"
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(12)
                }
                TapHandler {
                    onTapped: tab.retry()
                }
            }
        }
        Text {
            objectName: "commentsEmpty"
            visible: tab.empty
            anchors.horizontalCenter: parent.horizontalCenter
            y: 100 - implicitHeight / 2
            text: "هنوز نظری ثبت نشده"
            color: "#666666"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13)
        }
        ListView {
            id: list

            objectName: "commentsList"
            visible: !tab.loading && tab.error.length === 0 && !tab.empty
            width: parent.width
            height: root.fill ? parent.height : contentHeight
            interactive: root.fill
            clip: root.fill
            boundsBehavior: Flickable.DragOverBounds
            cacheBuffer: 600
            reuseItems: true
            model: tab.model

            delegate: CommentCard {
                width: list.width
                tab: root.tabState
                onReplyRequested: (commentId, name) => root.openComposer(commentId, name)
                onDeleteRequested: commentId => root.openDelete(commentId)
            }
            // Room for the next page's arrival under the last card.
            bottomMargin: root.fill && tab.model.hasMore ? 48 : 0
            onAtYEndChanged: {
                if (root.fill && list.atYEnd)
                    tab.showMore();
            }
        }
        Rectangle {
            id: moreButton

            objectName: "commentsMore"
            visible: !root.fill && list.visible && tab.model.hasMore
            anchors.horizontalCenter: parent.horizontalCenter
            y: list.height + 12
            width: moreText.implicitWidth + 32
            height: 36
            radius: 12
            color: "#141414"
            border.width: 0.5
            border.color: "#222222"

            Text {
                id: moreText

                anchors.centerIn: parent
                text: "نظرات بیشتر"
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(12)
            }
            TapHandler {
                onTapped: tab.showMore()
            }
        }
    }
}
