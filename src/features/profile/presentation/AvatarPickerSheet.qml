pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// "تغییر آواتار": a card at the bottom of the window (520 px and centred on a wide window) over
// a 55 % black barrier. The camera tile explains, the file tile opens the file dialog and then
// the crop editor over the sheet; a confirmed crop closes the sheet with its file. The whole
// window outside the tiles and the close glyph is one tap target that closes the sheet, the
// card's own surface included. `openSheet(callback)` shows it; the callback runs once with the
// cropped file, and never when the sheet closes without one.
Popup {
    id: root

    objectName: "avatarPickerSheet"

    property var onResult: null
    property bool delivered: false
    // The open sheet's state (null while closed).
    property AvatarPickerState liveState: null
    readonly property alias editor: editor
    readonly property alias card: card
    // Pictures of the sheet show the file tile busy without a dialog in front of it.
    property bool busyPreview: false
    readonly property bool wide: root.width > 700
    // On the root navigator while open, so Escape and the mouse back button close it before
    // anything else.
    readonly property RootNavEntry navEntry: RootNavEntry {
        active: root.visible
        popup: true
        onPopRequested: root.close()
    }

    signal resultDelivered(var value)
    signal dismissed()

    function openSheet(callback) {
        root.onResult = callback || null;
        root.delivered = false;
        root.open();
    }
    function closeWith(value) {
        if (!root.visible)
            return;
        root.delivered = true;
        const cb = root.onResult;
        root.onResult = null;
        root.close();
        root.resultDelivered(value);
        if (cb)
            cb(value);
    }

    parent: Overlay.overlay
    // Not modal while the crop editor covers the window: on this Qt a modal popup beneath
    // another one takes every wheel turn, and the editor's wheel zoom never saw one. The editor
    // is modal itself and covers everything, the sheet included.
    modal: !editor.visible
    dim: true
    // Taps are the sheet's own (below); Escape closes it like the back action.
    closePolicy: Popup.CloseOnEscape
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    onClosed: {
        if (root.liveState)
            root.liveState.closed();
        if (!root.delivered) {
            root.onResult = null;
            root.dismissed();
        }
    }

    enter: Transition {
        NumberAnimation {
            target: slide
            property: "y"
            from: card.height
            to: 0
            duration: 260
            easing.type: Easing.OutCubic
        }
    }

    Overlay.modal: Rectangle {
        objectName: "sheetBarrier"
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    // Nothing under the sheet sees a press on it (another sheet, the screen).
    background: PointerBarrier {}
    contentItem: Item {
        id: area

        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        // The crop editor opens over this sheet; a tap meant for the editor must not also reach
        // the sheet under it (closing it would drop the picker waiting for the editor's file).
        TapHandler {
            objectName: "avatarPickerDismiss"
            enabled: !editor.visible
            onTapped: root.close()
        }
    }

    // Beside the content item rather than inside it: Qt builds a popup's content item late,
    // outside this file's context.
    Item {
            id: card

            objectName: "avatarPickerCard"
            enabled: !editor.visible
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.wide ? 520 : area.width
            height: body.implicitHeight

            Item {
                id: slide

                width: card.width
                height: card.height

                GradientBox {
                    anchors.fill: parent
                    colors: ["#141414"]
                    radius: 32
                    topOnly: true
                }
                Rectangle {
                    objectName: "avatarPickerHandle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    width: 40
                    height: 4
                    radius: 2
                    color: "#3A3A3C"
                }
                Item {
                    id: body

                    width: parent.width
                    implicitHeight: childrenRect.height
                    height: implicitHeight

                    // A fresh body each time it opens, dropped when it closes.
                    Repeater {
                        model: root.visible ? 1 : 0

                        delegate: Column {
                            topPadding: 28
                            bottomPadding: 24
                            leftPadding: 20
                            rightPadding: 20
                            width: body.width

                            AvatarPickerState {
                                id: picker

                                onEditorRequested: path => editor.openFor(path, function (file) {
                                    picker.editorEnded(file);
                                })
                                onPicked: file => root.closeWith(file)
                                Component.onCompleted: root.liveState = picker
                                // At shutdown the sheet may already be gone.
                                Component.onDestruction: {
                                    if (root && root.liveState === picker)
                                        root.liveState = null;
                                }
                            }

                            // The title at the start (right), the close glyph at the end.
                            Item {
                                width: parent.width - 40
                                height: 28

                                Text {
                                    objectName: "avatarPickerTitle"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "تغییر آواتار"
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font.family: Theme.persianFamily
                                    font.pixelSize: 18
                                    font.weight: Font.Bold
                                }
                                Item {
                                    objectName: "avatarPickerClose"
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 32
                                    height: 32

                                    KitIcon {
                                        anchors.centerIn: parent
                                        glyph: 58745
                                        size: 20
                                        color: "#8E8E93"
                                    }
                                    HoverHandler {
                                        cursorShape: Qt.PointingHandCursor
                                    }
                                    TapHandler {
                                        gesturePolicy: TapHandler.ReleaseWithinBounds
                                        onTapped: root.close()
                                    }
                                }
                            }
                            Item {
                                width: 1
                                height: 16
                            }
                            Row {
                                width: parent.width - 40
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
                                    busy: picker.picking || root.busyPreview
                                    onTapped: picker.pickFromFiles(card)
                                }
                            }
                            Item {
                                width: 1
                                height: 24
                            }
                            Text {
                                objectName: "avatarPickerHint"
                                width: parent.width - 40
                                text: "برای تغییر آواتار ضربه بزنید"
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                color: "#8E8E93"
                                font.family: Theme.persianFamily
                                font.pixelSize: 13
                            }
                        }
                    }
                }
            }
    }

    AvatarEditorScreen {
        id: editor
    }
}
