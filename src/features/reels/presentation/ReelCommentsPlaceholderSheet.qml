import QtQuick
import Nivra

// Stands in for a reel's comments until the comments sheet is built: the standard sheet with
// a short note, opened and closed the way the real one will be.
PremiumSheet {
    id: sheet

    property double reelId: 0
    property double highlightCommentId: 0
    property double expandParentId: 0

    objectName: "reelCommentsSheet"

    onClosed: sheet.destroy()

    Column {
        width: parent ? parent.width : 0
        spacing: 12
        topPadding: 8
        bottomPadding: 32

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "نظرات"
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(17)
            font.bold: true
        }
        Text {
            objectName: "reelCommentsPlaceholderText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "نظرات این ریل به‌زودی اینجا نمایش داده می‌شود"
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13)
        }
    }
}
