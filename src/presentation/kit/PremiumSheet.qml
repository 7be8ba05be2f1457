import QtQuick
import QtQuick.Controls
import Nivra

// The standard bottom sheet: a dark sheet with a drag handle over a 55 % black barrier.
// `openSheet(callback)` shows it; the callback runs once with the value passed to
// `closeWith(value)`. A tap on the barrier, Escape or a downward drag dismiss it and deliver
// nothing.
Popup {
    id: root

    default property alias content: body.data
    property var onResult: null
    property bool delivered: false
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
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: 0
    width: parent ? parent.width : 0
    y: parent ? parent.height - height : 0
    height: Math.min(parent ? parent.height : 0, sheet.implicitHeight)
    padding: 0
    onClosed: {
        if (!root.delivered) {
            root.onResult = null;
            root.dismissed();
        }
    }

    Overlay.modal: Rectangle {
        objectName: "sheetBarrier"
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    // Nothing under the sheet sees a press on it (another sheet, the screen).
    background: PointerBarrier {}
    contentItem: Item {
        id: sheet

        implicitHeight: column.implicitHeight + 14 + 24
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        GradientBox {
            anchors.fill: parent
            colors: [Theme.bottomSheet]
            radius: Theme.bottomSheetRadius
            topOnly: true
        }
        Rectangle {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 32
            anchors.rightMargin: 32
            height: 0.5
            color: Theme.border
        }
        Column {
            id: column

            x: 20
            y: 14
            width: parent.width - 40
            spacing: 18

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: Theme.border
            }
            Item {
                id: body

                width: parent.width
                implicitHeight: childrenRect.height
                height: implicitHeight
            }
        }
        DragHandler {
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            onActiveChanged: {
                if (!active && centroid.scenePosition.y - centroid.scenePressPosition.y > 60)
                    root.close();
            }
        }
    }
}
