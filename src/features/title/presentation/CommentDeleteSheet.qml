import QtQuick
import QtQuick.Controls
import Nivra

// The delete confirmation of an own comment. The request runs in the tab state; the sheet
// only shows it is busy and closes when the answer is in.
PremiumSheet {
    id: root

    property var tab
    property var commentId
    property bool busy: false

    objectName: "commentDeleteSheet"

    Connections {
        target: root.tab

        function onDeleteFinished(commentId, ok) {
            if (commentId === root.commentId)
                root.close();
        }
    }

    Rectangle {
        width: parent.width
        height: body.implicitHeight + 40
        radius: 24
        color: "#141414"

        Column {
            id: body

            x: 20
            y: 20
            width: parent.width - 40
            spacing: 12

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 0xF31C
                size: 40
                color: "#FF453A"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "حذف نظر"
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(18)
                font.weight: Font.ExtraBold
            }
            Text {
                width: parent.width
                text: "آیا از حذف این نظر مطمئن هستید؟ این عمل قابل بازگشت نیست."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: 1.5
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13)
            }
            Rectangle {
                objectName: "commentDeleteConfirm"
                width: parent.width
                height: 48
                radius: 14
                color: "#FF453A"

                Text {
                    anchors.centerIn: parent
                    visible: !root.busy
                    text: "حذف کن"
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(15)
                    font.weight: Font.ExtraBold
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: root.busy
                    running: root.busy
                    width: 22
                    height: 22
                }
                TapHandler {
                    onTapped: {
                        if (root.busy)
                            return;
                        root.busy = true;
                        root.tab.deleteComment(root.commentId);
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 48
                radius: 14
                color: "#0A0A0A"

                Text {
                    anchors.centerIn: parent
                    text: "انصراف"
                    color: "#B0B0B0"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(14)
                    font.weight: Font.DemiBold
                }
                TapHandler {
                    onTapped: root.close()
                }
            }
        }
    }
}
