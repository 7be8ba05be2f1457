pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The crop editor, a full-window page over the picker sheet: the picked image under the dimmed
// crop circle, moved by drag, pinch, rotation, wheel and trackpad; the close button and the
// shell's back action leave without a crop, the check writes it. `openFor(path, callback)`
// shows it; the callback gets the written file, or "" when the editor closed without one.
Popup {
    id: root

    objectName: "avatarEditor"

    property var onResult: null
    // Set from outside (a picture of the editor): opens the editor for this file at once.
    property string imagePath: ""
    property bool gridOn: false
    // The open editor's state (null while closed).
    property AvatarCropState liveCrop: null
    readonly property RootNavEntry navEntry: RootNavEntry {
        active: root.visible
        popup: true
        onPopRequested: root.finish("")
    }

    onImagePathChanged: {
        if (root.imagePath.length > 0)
            root.openFor(root.imagePath, null);
    }

    function openFor(path, callback) {
        root.onResult = callback || null;
        body.path = path;
        root.open();
    }
    function finish(file) {
        const cb = root.onResult;
        root.onResult = null;
        root.close();
        if (cb)
            cb(file);
    }

    parent: Overlay.overlay
    modal: true
    dim: false
    closePolicy: Popup.NoAutoClose
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    onClosed: {
        if (root.onResult)
            root.finish("");
        body.path = "";
    }

    background: Rectangle {
        color: "black"

        // Nothing under the editor (the picker sheet, the screen) sees a press on it.
        PointerBarrier {
            anchors.fill: parent
        }
    }
    contentItem: Item {
        id: body

        property string path: ""

        // A fresh body each time it opens, dropped when it closes.
        Repeater {
            model: (root.visible && body.path.length > 0) ? 1 : 0

            delegate: Item {
                id: page

                width: body.width
                height: body.height

                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true

                AvatarCropState {
                    id: crop

                    windowSize: Qt.size(page.width, page.height)
                    source: body.path
                    showGrid: root.gridOn
                    onExported: file => root.finish(file)
                    Component.onCompleted: root.liveCrop = crop
                }

                AvatarCropView {
                    objectName: "avatarCropView"
                    anchors.fill: parent
                    crop: crop
                    visible: crop.ready
                }
                // The dimmed window outside the circle, the ring and the thirds grid.
                Canvas {
                    id: overlay

                    objectName: "avatarCropOverlay"
                    anchors.fill: parent
                    visible: crop.ready
                    property bool grid: crop.showGrid
                    onGridChanged: requestPaint()
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d");
                        ctx.reset();
                        const d = crop.diameter;
                        const r = d / 2;
                        const cx = width / 2;
                        const cy = height / 2;
                        ctx.fillStyle = Qt.rgba(0, 0, 0, 0.65);
                        ctx.beginPath();
                        ctx.rect(0, 0, width, height);
                        ctx.arc(cx, cy, r, 0, 2 * Math.PI, true);
                        ctx.fill("evenodd");
                        ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.35);
                        ctx.lineWidth = 1;
                        ctx.beginPath();
                        ctx.arc(cx, cy, r, 0, 2 * Math.PI, false);
                        ctx.stroke();
                        if (grid) {
                            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.3);
                            ctx.lineWidth = 0.8;
                            ctx.beginPath();
                            for (let i = 1; i <= 2; ++i) {
                                ctx.moveTo(cx - r + d * i / 3, cy - r);
                                ctx.lineTo(cx - r + d * i / 3, cy + r);
                                ctx.moveTo(cx - r, cy - r + d * i / 3);
                                ctx.lineTo(cx + r, cy - r + d * i / 3);
                            }
                            ctx.stroke();
                        }
                    }
                }
                // Every pointer goes to the state, which pans, pinches and turns.
                MultiPointTouchArea {
                    anchors.fill: parent
                    enabled: crop.ready
                    mouseEnabled: true
                    maximumTouchPoints: 5
                    onPressed: points => {
                        for (const p of points)
                            crop.pointerDown(p.pointId, Qt.point(p.x, p.y));
                    }
                    onUpdated: points => {
                        for (const p of points)
                            crop.pointerMove(p.pointId, Qt.point(p.x, p.y));
                    }
                    onReleased: points => {
                        for (const p of points)
                            crop.pointerUp(p.pointId);
                    }
                    onCanceled: points => {
                        for (const p of points)
                            crop.pointerUp(p.pointId);
                    }
                }
                WheelHandler {
                    enabled: crop.ready
                    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                    onWheel: event => crop.wheel(event.angleDelta, event.pixelDelta)
                }
                PinchHandler {
                    target: null
                    enabled: crop.ready
                    onActiveChanged: {
                        if (active)
                            crop.panZoomStart();
                    }
                    onActiveScaleChanged: crop.panZoomUpdate(activeScale, Qt.point(0, 0))
                }

                BusyIndicator {
                    anchors.centerIn: parent
                    visible: crop.loading
                    running: visible
                }
                Text {
                    objectName: "avatarLoadError"
                    anchors.centerIn: parent
                    width: parent.width - 48
                    visible: crop.loadError.length > 0
                    text: crop.loadError
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                }

                // The top bar: the close button at the right, the title in the middle.
                Item {
                    anchors.top: parent.top
                    anchors.topMargin: 68
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    height: 40

                    Rectangle {
                        objectName: "avatarEditorClose"
                        anchors.right: parent.right
                        width: 40
                        height: 40
                        radius: 20
                        color: Qt.rgba(1, 1, 1, 0.12)

                        KitIcon {
                            anchors.centerIn: parent
                            glyph: 57487
                            size: 18
                            color: "white"
                        }
                        TapHandler {
                            onTapped: root.finish("")
                        }
                    }
                    Text {
                        anchors.centerIn: parent
                        text: "برش عکس"
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 16
                        font.weight: Font.Bold
                    }
                }

                // The toolbar: reset, rotate, grid, then the check.
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 16
                    width: tools.width + 16
                    height: 56
                    radius: 28
                    color: Qt.rgba(0, 0, 0, 0.75)
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.08)

                    Row {
                        id: tools

                        anchors.centerIn: parent
                        layoutDirection: Qt.RightToLeft
                        spacing: 0

                        Repeater {
                            model: [{ name: "avatarReset", glyph: 58742 }, { name: "avatarRotate", glyph: 61259 },
                                    { name: "avatarGrid", glyph: 59638 }]

                            delegate: Item {
                                id: tool

                                required property var modelData

                                objectName: tool.modelData.name
                                width: 42
                                height: 34

                                KitIcon {
                                    anchors.centerIn: parent
                                    glyph: tool.modelData.glyph
                                    size: 22
                                    color: tool.modelData.name === "avatarGrid" && crop.showGrid ? "#FFCC33" : "white"
                                }
                                TapHandler {
                                    onTapped: {
                                        if (tool.modelData.name === "avatarReset")
                                            crop.resetTransform();
                                        else if (tool.modelData.name === "avatarRotate")
                                            crop.rotate90();
                                        else
                                            crop.toggleGrid();
                                    }
                                }
                            }
                        }
                        Item {
                            width: 8
                            height: 1
                        }
                        Rectangle {
                            objectName: "avatarConfirm"
                            width: 44
                            height: 44
                            radius: 22
                            color: "#FFCC33"

                            KitIcon {
                                anchors.centerIn: parent
                                visible: !crop.exporting
                                glyph: 58327
                                size: 20
                                color: "black"
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                padding: 0
                                visible: crop.exporting
                                running: visible
                            }
                            TapHandler {
                                onTapped: crop.confirm()
                            }
                        }
                    }
                }

                KitSnackBar {
                    objectName: "avatarEditorSnackBar"
                    text: crop.snackBar.text
                    shown: crop.snackBar.shown
                    // The crop editor's messages sit on dark grey, as the account sheets' do.
                    color: "#141414"
                    onClosed: crop.snackBar.hide()
                }
            }
        }
    }
}
