import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nivra

// The bottom sheet in which the user chooses the folder for downloaded files. Opened by
// DownloadLocation (C++) before the first download and from the downloads screen; every
// decision lives in DownloadLocationSheetState.
Popup {
    id: sheet

    property alias state: sheetState
    property bool isFirstTime: false
    readonly property real innerWidth: Math.max(0, sheet.availableWidth - 40)

    // On the root navigator while open: Escape and the mouse back button close it first.
    readonly property RootNavEntry navEntry: RootNavEntry {
        active: sheet.visible
        popup: true
        onPopRequested: sheet.close()
    }

    objectName: "downloadLocationSheet"
    width: T.Overlay.overlay ? T.Overlay.overlay.width : 0
    y: T.Overlay.overlay ? T.Overlay.overlay.height - height : 0
    modal: true
    dim: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: sheetState.cancel()
    Component.onCompleted: sheetState.load()

    T.Overlay.modal: Rectangle {
        color: "#8C000000"
    }

    background: Rectangle {
        color: Theme.bottomSheet
        radius: Theme.bottomSheetRadius

        // Nothing under the sheet sees a press on it.
        PointerBarrier {
            anchors.fill: parent
        }

        // Only the top corners are rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    DownloadLocationSheetState {
        id: sheetState

        isFirstTime: sheet.isFirstTime
        context: sheet.contentItem
        onFinished: sheet.close()
    }

    contentItem: Column {
        id: content

        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        topPadding: 10
        bottomPadding: 24
        leftPadding: 20
        rightPadding: 20
        spacing: 14

        Rectangle {
            objectName: "dragHandle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: Theme.divider

            DragHandler {
                id: drag

                target: null
                xAxis.enabled: false
                onActiveChanged: {
                    if (!drag.active && drag.translation.y > 60)
                        sheet.close()
                }
            }
        }

        Text {
            objectName: "sheetTitle"
            width: sheet.innerWidth
            text: "محل ذخیره دانلودها"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pixelSize: 18
            font.bold: true
        }

        Text {
            objectName: "explanation"
            width: sheet.innerWidth
            text: sheetState.explanation
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textSecondary
            font.family: Theme.persianFamily
            font.pixelSize: 13
            lineHeight: 1.4
        }

        // The path row: one tap target that opens the folder picker.
        Rectangle {
            id: pathBox

            objectName: "pathBox"
            width: sheet.innerWidth
            height: Math.max(56, pathText.implicitHeight + 24)
            radius: 12
            color: Theme.darkBox
            border.width: 1
            border.color: sheetState.hasPath ? Theme.accent : Theme.textMuted

            Row {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10

                FolderGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    tint: sheetState.hasPath ? Theme.accent : Theme.textMuted
                }

                Text {
                    id: pathText

                    objectName: "pathText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - changeChip.width - 2 * parent.spacing
                    text: sheetState.pathText
                    textFormat: Text.PlainText
                    // Paths read left to right whatever the interface direction.
                    LayoutMirroring.enabled: false
                    horizontalAlignment: Text.AlignLeft
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.WrapAnywhere
                    color: sheetState.hasPath ? Theme.textPrimary : Theme.textMuted
                    font.family: Theme.latinFamily
                    font.pixelSize: 13
                }

                Rectangle {
                    id: changeChip

                    anchors.verticalCenter: parent.verticalCenter
                    width: chipText.implicitWidth + 20
                    height: 28
                    radius: 14
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15)

                    Text {
                        id: chipText

                        anchors.centerIn: parent
                        text: "تغییر پوشه"
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                    }
                }
            }

            TapHandler {
                onTapped: sheetState.pickFolder()
            }
        }

        Row {
            objectName: "firstTimeHint"
            visible: sheetState.isFirstTime
            spacing: 8
            width: sheet.innerWidth

            FolderGlyph {
                tint: Theme.textMuted
            }

            Text {
                width: parent.width - 32
                text: "می‌توانید این مسیر را بعداً از صفحهٔ «دانلودهای من» تغییر دهید."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.textMuted
                font.family: Theme.persianFamily
                font.pixelSize: 12
            }
        }

        Row {
            id: buttons

            width: sheet.innerWidth
            spacing: 12

            Button {
                id: cancelButton

                objectName: "cancelButton"
                width: (buttons.width - buttons.spacing) / 3
                height: 48
                text: "انصراف"
                font.family: Theme.persianFamily
                onClicked: sheetState.cancel()

                contentItem: Text {
                    text: cancelButton.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.textPrimary
                    font: cancelButton.font
                }
                background: Rectangle {
                    radius: Theme.buttonRadius
                    color: Theme.darkBox
                    border.width: 1
                    border.color: Theme.border
                }
            }

            Button {
                id: confirmButton

                objectName: "confirmButton"
                width: (buttons.width - buttons.spacing) * 2 / 3
                height: 48
                text: sheetState.confirmLabel
                font.family: Theme.persianFamily
                enabled: sheetState.confirmEnabled
                opacity: enabled ? 1 : 0.45
                onClicked: sheetState.confirm()

                contentItem: Text {
                    text: confirmButton.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.textPrimary
                    font.family: Theme.persianFamily
                    font.pixelSize: 15
                    font.bold: true
                }

                background: Rectangle {
                    radius: Theme.buttonRadius
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.accentLight }
                        GradientStop { position: 0.45; color: Theme.accent }
                        GradientStop { position: 1; color: Theme.accentDeep }
                    }
                }
            }
        }

        Text {
            objectName: "chooseFolderLink"
            visible: sheetState.showChooseLink
            anchors.horizontalCenter: parent.horizontalCenter
            text: "انتخاب پوشه…"
            textFormat: Text.PlainText
            color: Theme.accent
            font.family: Theme.persianFamily
            font.pixelSize: 13

            TapHandler {
                onTapped: sheetState.pickFolder()
            }
        }
    }
}
