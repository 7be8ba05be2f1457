import QtQuick
import Nivra

// The confirmation before a playlist is deleted.
PremiumSheet {
    id: root

    signal confirmed()

    objectName: "editPlaylistDeleteSheet"

    Column {
        width: parent.width
        spacing: 14

        ModalHeader {
            width: parent.width
            title: "حذف پلی‌لیست"
        }
        Text {
            width: parent.width
            text: "آیا از حذف این پلی‌لیست اطمینان دارید؟"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            color: "#B0B0B0"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
        Text {
            width: parent.width
            text: "این عمل قابل بازگشت نیست."
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: "#EF4444"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
        Row {
            width: parent.width
            layoutDirection: Qt.RightToLeft
            spacing: 12

            MetallicButton {
                objectName: "editPlaylistDeleteCancel"
                width: (parent.width - 12) / 2
                height: 48
                label: "انصراف"
                primary: false
                onTapped: root.close()
            }
            MetallicButton {
                objectName: "editPlaylistDeleteConfirm"
                width: (parent.width - 12) / 2
                height: 48
                label: "حذف"
                primary: true
                onTapped: {
                    root.close();
                    root.confirmed();
                }
            }
        }
    }
}
