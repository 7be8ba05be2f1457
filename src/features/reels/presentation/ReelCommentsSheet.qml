pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// A reel's comments in a bottom sheet at most 78 % of the window high: the title, the list (six
// placeholder rows while the first load runs, the empty text, or the comments with their
// replies), the reply banner while answering someone, and the field with its send button.
// Opened over the reels feed and over the full-screen viewer; behaviour lives in
// ReelCommentsState.
PremiumSheet {
    id: sheet

    property double reelId: 0
    property double highlightCommentId: 0
    property double expandParentId: 0
    readonly property alias commentsState: commentsSt
    property ReelCommentActionsSheet actionsSheet: null
    readonly property real bodyHeight: Math.max(240, (sheet.parent ? sheet.parent.height : 600) * 0.78 - 56)

    function showActions(commentId, parentId) {
        const actions = commentsSt.actionsFor(commentId, parentId);
        if (!actions)
            return;
        sheet.actionsSheet = actionsComponent.createObject(sheet.parent, {
            sheetState: commentsSt,
            commentId: commentId,
            parentId: parentId,
            actions: actions
        });
        sheet.actionsSheet.openSheet(null);
    }

    objectName: "reelCommentsSheet"

    onClosed: {
        commentsSt.close();
        sheet.destroy();
    }

    ReelCommentsState {
        id: commentsSt

        reelId: sheet.reelId
        highlightCommentId: sheet.highlightCommentId
        expandParentId: sheet.expandParentId
        onScrollRequested: (row) => list.scrollToRow(row)
    }

    Component {
        id: actionsComponent

        ReelCommentActionsSheet {
            onReplyChosen: sheet.forceActiveFocus()
        }
    }

    Item {
        id: body

        width: parent ? parent.width : 0
        height: sheet.bodyHeight

        Text {
            id: title

            objectName: "reelCommentsTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            text: "کامنت‌ها"
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 17
            font.bold: true
        }
        Rectangle {
            id: divider

            anchors.top: title.bottom
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Theme.divider
        }

        Item {
            id: listArea

            anchors.top: divider.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: banner.visible ? banner.top : inputRow.top
            anchors.bottomMargin: 8

            SkeletonListItems {
                objectName: "reelCommentsSkeleton"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                count: 6
                visible: commentsSt.loading
            }
            Text {
                objectName: "reelCommentsEmpty"
                anchors.centerIn: parent
                visible: !commentsSt.loading && commentsSt.empty
                text: "هنوز کامنتی ثبت نشده"
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            ListView {
                id: list

                // The row asked for by the last load, until it is scrolled to.
                property int pendingRow: -1

                // Brings the asked-for row to 35 % of the list's height (its top at 35 % of the room
                // the row leaves) once it is built, after the list has laid out its rows; a row
                // that is never built (far below the first screen) is left.
                function scrollToRow(row) {
                    list.pendingRow = row;
                    scrollTimer.restart();
                }
                function scrollPending() {
                    if (list.pendingRow < 0 || list.height <= 0)
                        return;
                    const target = list.itemAtIndex(list.pendingRow);
                    if (!target)
                        return;
                    list.pendingRow = -1;
                    const maxY = Math.max(0, list.contentHeight - list.height) + list.originY;
                    const y = Math.max(list.originY, Math.min(maxY, target.y - (list.height - target.height) * 0.35));
                    scrollAnimation.to = y;
                    scrollAnimation.restart();
                }

                objectName: "reelCommentsList"
                anchors.fill: parent
                visible: !commentsSt.loading && !commentsSt.empty
                clip: true
                onHeightChanged: scrollTimer.restart()
                onContentHeightChanged: scrollTimer.restart()
                spacing: 6
                model: commentsSt.comments
                boundsBehavior: Flickable.StopAtBounds

                // One turn of the event loop later: the rows of a new list are laid out by then.
                Timer {
                    id: scrollTimer

                    interval: 0
                    onTriggered: list.scrollPending()
                }
                NumberAnimation {
                    id: scrollAnimation

                    target: list
                    property: "contentY"
                    duration: 420
                    easing.type: Easing.OutCubic
                }

                delegate: ReelCommentItem {
                    id: commentRow

                    required commentId
                    required name
                    required initial
                    required avatarUrl
                    required verified
                    required timeAgo
                    required text
                    required likesText
                    required liked
                    required pinned
                    required hasMenu
                    required repliesCount
                    required toggleText
                    required expanded
                    required highlighted
                    required replies

                    objectName: "commentRow" + commentRow.commentId
                    Component.onCompleted: scrollTimer.restart()
                    width: list.width
                    sheetState: commentsSt
                    onActionsRequested: (id, parentId) => sheet.showActions(id, parentId)
                }
            }
        }

        Rectangle {
            id: banner

            objectName: "reelReplyBanner"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: inputRow.top
            anchors.bottomMargin: 8
            visible: commentsSt.replying
            height: visible ? 38 : 0
            radius: 10
            color: "#1AFFFFFF"

            KitIcon {
                id: bannerGlyph

                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xEE37
                size: 14
                color: Theme.accentLight
            }
            Text {
                objectName: "reelReplyBannerText"
                anchors.right: bannerGlyph.left
                anchors.rightMargin: 8
                anchors.left: bannerClose.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: commentsSt.replyLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignRight
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }
            KitIcon {
                id: bannerClose

                objectName: "reelReplyBannerClose"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE579
                size: 12
                color: Theme.textSecondary

                TapHandler {
                    onTapped: commentsSt.cancelReply()
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }

        Item {
            id: inputRow

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 48

            Rectangle {
                anchors.right: parent.right
                anchors.left: sendButton.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: 44
                radius: 22
                color: "#0A0A0A"
                border.width: field.activeFocus ? 1.2 : 0
                border.color: Theme.accent

                TextField {
                    id: field

                    objectName: "reelCommentField"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    text: commentsSt.draft
                    placeholderText: commentsSt.hint
                    placeholderTextColor: Theme.textMuted
                    color: "white"
                    horizontalAlignment: TextInput.AlignRight
                    verticalAlignment: TextInput.AlignVCenter
                    selectByMouse: true
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                    background: null
                    onTextEdited: commentsSt.draft = field.text
                    onAccepted: commentsSt.send()
                }
            }

            Rectangle {
                id: sendButton

                objectName: "reelCommentSend"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 42
                height: 42
                radius: 21
                gradient: Gradient {
                    orientation: Gradient.Horizontal

                    GradientStop { position: 0; color: Theme.accentLight }
                    GradientStop { position: 0.45; color: Theme.accent }
                    GradientStop { position: 1; color: Theme.accentDeep }
                }

                KitIcon {
                    anchors.centerIn: parent
                    visible: !commentsSt.sending
                    glyph: 0xED69
                    size: 16
                    color: "black"
                }
                BusyIndicator {
                    objectName: "reelCommentSending"
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    visible: commentsSt.sending
                    running: visible
                }
                TapHandler {
                    enabled: !commentsSt.sending
                    onTapped: commentsSt.send()
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
}
