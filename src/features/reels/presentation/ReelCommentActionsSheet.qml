pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The actions of one comment or reply: reply, like or unlike, pin or unpin (a comment whose
// reel allows it), delete (when allowed). Each row closes the sheet before it acts.
PremiumSheet {
    id: sheet

    property ReelCommentsState sheetState: null
    property double commentId: 0
    property double parentId: 0
    property var actions: ({})

    // Asks the comments sheet to take the focus away from its field (a reply starts).
    signal replyChosen()

    objectName: "reelCommentActionsSheet"

    onClosed: sheet.destroy()

    Column {
        width: parent ? parent.width : 0
        spacing: 4
        bottomPadding: 16

        Repeater {
            model: [
                { key: "reply", label: sheet.actions.replyLabel || "", glyph: 0xEE37, tint: "white", solid: false, shown: true },
                { key: "like", label: sheet.actions.likeLabel || "", glyph: 0xE9A1, tint: sheet.actions.liked ? "#FF3B5C" : "white", solid: sheet.actions.liked === true, shown: true },
                { key: "pin", label: sheet.actions.pinLabel || "", glyph: 0xF297, tint: sheet.actions.pinned ? Theme.accent : "white", solid: false, shown: sheet.actions.canPin === true },
                { key: "delete", label: "حذف کامنت", glyph: 0xF31C, tint: "#FF5A5A", solid: false, shown: sheet.actions.canDelete === true }
            ]

            delegate: Rectangle {
                id: actionRow

                required property var modelData

                objectName: "commentAction_" + actionRow.modelData.key
                visible: actionRow.modelData.shown
                width: parent ? parent.width : 0
                height: actionRow.visible ? 50 : 0
                radius: 12
                color: rowHover.hovered ? "#14FFFFFF" : "transparent"

                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    layoutDirection: Qt.RightToLeft

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: actionRow.modelData.glyph
                        solid: actionRow.modelData.solid
                        size: 18
                        color: actionRow.modelData.tint
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: actionRow.modelData.label
                        textFormat: Text.PlainText
                        color: actionRow.modelData.key === "delete" ? "#FF5A5A" : "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 15
                    }
                }
                HoverHandler {
                    id: rowHover

                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: {
                        const key = actionRow.modelData.key;
                        const st = sheet.sheetState;
                        const id = sheet.commentId;
                        const parentId = sheet.parentId;
                        sheet.close();
                        if (!st)
                            return;
                        if (key === "reply") {
                            st.replyTo(id, parentId);
                            sheet.replyChosen();
                        } else if (key === "like") {
                            st.toggleLike(id, parentId);
                        } else if (key === "pin") {
                            st.togglePin(id);
                        } else if (key === "delete") {
                            st.deleteComment(id, parentId);
                        }
                    }
                }
            }
        }
    }
}
