pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The app's own dialog for opening a file, where the system has none: a dark card over a 55 %
// black barrier, right to left, with the title, the folder and its up button, the filters, the
// list of folders and files, and "باز کردن" / "انصراف". Wheel, arrows, Page Up/Down, Home/End,
// Enter (open a folder or choose a file), Backspace (up) and Escape (cancel) work. Behaviour
// lives in FileDialogState; the picker sets its title, filters and folder and opens it.
Popup {
    id: root

    // Made with the dialog, as a property: the popup's content children move with its content
    // item, which this dialog replaces.
    readonly property FileDialogState dialogState: FileDialogState {}

    objectName: "kitFileDialog"
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(640, (parent ? parent.width : 640) - 48)
    height: Math.min(560, (parent ? parent.height : 560) - 48)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 0
    onOpened: list.forceActiveFocus()
    onClosed: root.dialogState.reject()

    // On the root navigator while open: the mouse back button cancels it too.
    readonly property RootNavEntry navEntry: RootNavEntry {
        active: root.visible
        popup: true
        onPopRequested: root.close()
    }

    Overlay.modal: Rectangle {
        objectName: "fileDialogBarrier"
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    background: Rectangle {
        radius: 20
        color: "#141414"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }

    contentItem: Item {
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Text {
            id: heading

            objectName: "fileDialogTitle"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 20
            text: root.dialogState.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 17
            font.weight: 800
        }

        // The folder, with the way up at its right.
        Rectangle {
            id: pathRow

            anchors.top: heading.bottom
            anchors.topMargin: 14
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            height: 40
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.05)

            Rectangle {
                id: upButton

                objectName: "fileDialogUp"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 10
                color: upArea.containsMouse && root.dialogState.canGoUp ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                opacity: root.dialogState.canGoUp ? 1 : 0.35

                KitIcon {
                    anchors.centerIn: parent
                    glyph: 0xE08F
                    size: 16
                    color: Theme.textPrimary
                }
                MouseArea {
                    id: upArea

                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: root.dialogState.canGoUp ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: root.dialogState.goUp()
                }
            }
            Text {
                objectName: "fileDialogFolder"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: upButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                // A path reads left to right whatever its names (the mark sets that direction
                // before its first slash); the long ones lose their middle.
                text: "\u200E" + root.dialogState.folder
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideMiddle
                color: "#B0B0B0"
                font.family: Theme.latinFamily
                font.pixelSize: 13
            }
        }

        // The filters, the first at the right.
        Row {
            id: filters

            anchors.top: pathRow.bottom
            anchors.topMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 20
            layoutDirection: Qt.RightToLeft
            spacing: 8

            Repeater {
                model: root.dialogState.filterLabels

                Rectangle {
                    id: chip

                    required property int index
                    required property string modelData
                    readonly property bool chosen: chip.index === root.dialogState.filterIndex

                    objectName: "fileDialogFilter" + chip.index
                    width: chipText.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: chip.chosen ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.22) : Qt.rgba(1, 1, 1, 0.05)
                    border.width: 1
                    border.color: chip.chosen ? Theme.accent : Qt.rgba(1, 1, 1, 0.08)

                    Text {
                        id: chipText

                        anchors.centerIn: parent
                        text: chip.modelData
                        textFormat: Text.PlainText
                        color: chip.chosen ? "white" : "#B0B0B0"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.dialogState.filterIndex = chip.index
                    }
                }
            }
        }

        ListView {
            id: list

            objectName: "fileDialogList"
            anchors.top: filters.bottom
            anchors.topMargin: 12
            anchors.bottom: buttons.top
            anchors.bottomMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            clip: true
            focus: true
            model: root.dialogState.entries
            currentIndex: root.dialogState.currentIndex
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 0
            keyNavigationEnabled: false
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            Keys.onPressed: event => {
                switch (event.key) {
                case Qt.Key_Up:
                    root.dialogState.moveCurrent(-1);
                    break;
                case Qt.Key_Down:
                    root.dialogState.moveCurrent(1);
                    break;
                case Qt.Key_PageUp:
                    root.dialogState.moveCurrent(-10);
                    break;
                case Qt.Key_PageDown:
                    root.dialogState.moveCurrent(10);
                    break;
                case Qt.Key_Home:
                    root.dialogState.currentIndex = 0;
                    break;
                case Qt.Key_End:
                    root.dialogState.currentIndex = list.count - 1;
                    break;
                case Qt.Key_Return:
                case Qt.Key_Enter:
                    root.dialogState.activateCurrent();
                    break;
                case Qt.Key_Backspace:
                    root.dialogState.goUp();
                    break;
                default:
                    return;
                }
                event.accepted = true;
            }

            delegate: Rectangle {
                id: row

                required property int index
                required property string name
                required property string sizeText
                required property int glyph

                objectName: "fileDialogRow" + row.index
                width: ListView.view.width
                height: 44
                radius: 10
                color: row.index === root.dialogState.currentIndex ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.18)
                                                     : rowArea.containsMouse ? Qt.rgba(1, 1, 1, 0.04) : "transparent"

                KitIcon {
                    id: icon

                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: row.glyph
                    size: 18
                    color: row.glyph === 0xE837 ? "#A78BFA" : "#8E8E93"
                }
                Text {
                    anchors.right: icon.left
                    anchors.rightMargin: 12
                    anchors.left: size.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideMiddle
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                }
                Text {
                    id: size

                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.sizeText
                    textFormat: Text.PlainText
                    color: "#8E8E93"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
                MouseArea {
                    id: rowArea

                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        root.dialogState.currentIndex = row.index;
                        list.forceActiveFocus();
                    }
                    onDoubleClicked: root.dialogState.activate(row.index)
                }
            }
        }

        Text {
            objectName: "fileDialogEmpty"
            anchors.centerIn: list
            visible: list.count === 0
            text: root.dialogState.emptyText
            textFormat: Text.PlainText
            color: "#8E8E93"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }

        // The two actions at opposite ends: open at the left, cancel at the right.
        Item {
            id: buttons

            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 20
            height: 44

            MetallicButton {
                objectName: "fileDialogOpen"
                anchors.left: parent.left
                width: 140
                height: 44
                primary: true
                label: "باز کردن"
                enabled: root.dialogState.canOpen
                opacity: root.dialogState.canOpen ? 1 : 0.5
                onTapped: root.dialogState.accept()
            }
            MetallicButton {
                objectName: "fileDialogCancel"
                anchors.right: parent.right
                width: 120
                height: 44
                primary: false
                label: "انصراف"
                onTapped: root.close()
            }
        }
    }
}
