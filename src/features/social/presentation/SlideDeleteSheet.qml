import QtQuick
import Nivra

// The delete sheet of a slide: the question, the slide's name, "انصراف" and "حذف", which only
// closes the sheet with "به زودی".
PremiumSheet {
    id: root

    property string slideTitle: ""

    signal confirmed()

    objectName: "slideDeleteSheet"

    Column {
        width: parent.width
        spacing: 14

        ModalHeader {
            width: parent.width
            title: "حذف تبلیغ"
        }
        Text {
            width: parent.width
            text: "آیا از حذف این تبلیغ اطمینان دارید؟"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            color: "#B0B0B0"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
        Text {
            objectName: "slideDeleteTitle"
            width: parent.width
            text: root.slideTitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            color: "#C4B0FD"
            font.family: Theme.persianFamily
            font.pixelSize: 15
            font.weight: 700
        }
        Row {
            width: parent.width
            layoutDirection: Qt.RightToLeft
            spacing: 12

            MetallicButton {
                objectName: "slideDeleteCancel"
                width: (parent.width - 12) / 2
                height: 48
                label: "انصراف"
                primary: false
                onTapped: root.close()
            }
            MetallicButton {
                objectName: "slideDeleteConfirm"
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
