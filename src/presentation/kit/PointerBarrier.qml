import QtQuick

// Takes every press, hover and wheel turn that reaches it, so that nothing beneath an overlay,
// a sheet or a dialog sees them. On this Qt the pointer handlers of items beneath still get a
// press that an item above accepted, and a tap handler there fires on the release: a button
// of the overlay pressed the button under it too. The mouse area takes the press; the handler
// beside it, asking for the press as well, ends its way down. It gives the press up to any
// handler or item above that asks (a drag, a list) and takes it from none. `tapped` is a click
// on the barrier itself (a dialog closes on it), never one on a button above it.
Item {
    id: barrier

    // Wheel turns stop here too (a page under a full screen must not scroll).
    property bool takesWheel: true

    signal tapped()

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: mouse => {
            if (mouse.button === Qt.LeftButton)
                barrier.tapped();
        }
        onWheel: wheel => {
            wheel.accepted = barrier.takesWheel;
        }
    }
    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        acceptedButtons: Qt.AllButtons
    }
}
