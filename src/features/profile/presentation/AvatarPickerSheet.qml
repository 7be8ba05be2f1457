pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// "تغییر آواتار": the camera tile explains, the file tile opens the file dialog and then the
// crop editor over the sheet; a confirmed crop closes the sheet with its file.
PremiumSheet {
    id: sheet

    objectName: "avatarPickerSheet"

    // The open sheet's state (null while closed).
    property AvatarPickerState liveState: null
    readonly property alias editor: editor

    Loader {
        id: body

        width: parent.width
        active: sheet.visible

        sourceComponent: Column {
            width: body.width
            spacing: 16

            AvatarPickerState {
                id: picker

                onEditorRequested: path => editor.openFor(path, function (file) {
                    picker.editorEnded(file);
                })
                onPicked: file => sheet.closeWith(file)
                Component.onCompleted: sheet.liveState = picker
            }

            ModalHeader {
                width: parent.width
                title: "تغییر آواتار"
                closable: true
                onCloseTapped: sheet.close()
            }
            Row {
                width: parent.width
                layoutDirection: Qt.RightToLeft
                spacing: 12

                AvatarPickerTile {
                    objectName: "avatarCameraTile"
                    width: (parent.width - 12) / 3
                    glyph: 58160
                    label: "دوربین"
                    onTapped: picker.pickFromCamera()
                }
                AvatarPickerTile {
                    objectName: "avatarFileTile"
                    width: (parent.width - 12) * 2 / 3
                    glyph: 59447
                    label: "انتخاب از فایل"
                    highlighted: true
                    busy: picker.picking
                    onTapped: picker.pickFromFiles(sheet.contentItem)
                }
            }
            Text {
                width: parent.width
                topPadding: 8
                bottomPadding: 8
                text: "برای تغییر آواتار ضربه بزنید"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: "#8E8E93"
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }
        }
    }

    AvatarEditorScreen {
        id: editor
    }
}
