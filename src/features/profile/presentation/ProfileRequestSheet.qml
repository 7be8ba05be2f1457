pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The title request form in the kit's bottom sheet: a title, movie or series, a year and a free
// description, sent from "ارسال درخواست". What is typed lives in RequestFormState for as long
// as the sheet: the owner makes a new sheet for every opening and destroys it once closed,
//
//     property ProfileRequestSheet requestSheet: null
//     function showRequestModal() {
//         if (root.requestSheet)
//             return;
//         root.requestSheet = requestSheetComponent.createObject(root);
//         root.requestSheet.openSheet(null);
//     }
//     Component {
//         id: requestSheetComponent
//
//         ProfileRequestSheet {
//             id: sheet
//
//             onClosed: {
//                 root.requestSheet = null;
//                 sheet.destroy();
//             }
//         }
//     }
//
// so that every opening starts empty with "فیلم" chosen.
PremiumSheet {
    id: root

    readonly property alias form: form

    objectName: "profileRequestSheet"
    onClosed: form.closed()

    RequestFormState {
        id: form

        onCloseRequested: root.close()
    }

    component FieldLabel: Text {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignRight
        textFormat: Text.PlainText
        color: Theme.textSubdued
        font.family: Theme.persianFamily
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    // Scrolls when the window is too low for the whole form, so the buttons stay reachable.
    Flickable {
        objectName: "requestScroller"
        width: parent.width
        height: Math.min(content.implicitHeight, Math.max(120, (root.parent ? root.parent.height : content.implicitHeight) - 84))
        contentWidth: width
        contentHeight: content.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: interactive

        Column {
            id: content

            width: parent.width
            spacing: 14

            ModalHeader {
                width: parent.width
                title: "درخواست فیلم یا سریال"
            }

            Column {
                width: parent.width
                spacing: 6

                FieldLabel {
                    text: "نام فیلم/سریال"
                }
                ProfileRequestInput {
                    id: titleInput

                    objectName: "requestTitle"
                    width: parent.width
                    hint: "نام فیلم یا سریال"
                    text: form.title
                    onEdited: value => form.title = value
                }
            }

            Column {
                width: parent.width
                spacing: 6

                FieldLabel {
                    text: "نوع"
                }
                Row {
                    id: chips

                    width: parent.width
                    layoutDirection: Qt.RightToLeft
                    spacing: 12

                    ProfileRequestChip {
                        objectName: "requestMovieChip"
                        width: (chips.width - chips.spacing) / 2
                        label: "فیلم"
                        selected: form.type === "movie"
                        onTapped: form.type = "movie"
                    }
                    ProfileRequestChip {
                        objectName: "requestSeriesChip"
                        width: (chips.width - chips.spacing) / 2
                        label: "سریال"
                        selected: form.type === "series"
                        onTapped: form.type = "series"
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 6

                FieldLabel {
                    text: "سال ساخت"
                }
                ProfileRequestInput {
                    id: yearInput

                    objectName: "requestYear"
                    width: parent.width
                    hint: "۱۴۰۴"
                    numeric: true
                    text: form.year
                    onEdited: value => form.year = value
                }
            }

            Column {
                width: parent.width
                spacing: 6

                FieldLabel {
                    text: "توضیحات"
                }
                ProfileRequestInput {
                    id: descriptionInput

                    objectName: "requestDescription"
                    width: parent.width
                    hint: "توضیحات اختیاری..."
                    lines: 3
                    text: form.description
                    onEdited: value => form.description = value
                }
            }

            // Tab through the title, the year and the description; Enter in a one-line field
            // sends the request, the form's one action.
            FormKeys {
                fields: [titleInput.editor, yearInput.editor, descriptionInput.editor]
                submitOnEnter: true
                onSubmitted: {
                    if (!form.sending)
                        form.submit();
                }
            }

            Row {
                id: buttons

                width: parent.width
                topPadding: 6
                layoutDirection: Qt.RightToLeft
                spacing: 12

                MetallicButton {
                    objectName: "requestCancel"
                    width: (buttons.width - buttons.spacing) / 2
                    height: 48
                    label: "انصراف"
                    primary: false
                    onTapped: root.close()
                }
                MetallicButton {
                    objectName: "requestSend"
                    width: (buttons.width - buttons.spacing) / 2
                    height: 48
                    label: "ارسال درخواست"
                    onTapped: {
                        if (!form.sending)
                            form.submit();
                    }
                }
            }
        }
    }
}
