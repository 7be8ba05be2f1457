import QtQuick
import QtQuick.Controls
import Nivra

// A top-bar group of the player: a slider box that opens to 140 px while the pointer is over
// the group or its slider is dragged, beside a round button. Left to right inside the box.
Item {
    id: root

    property string glyphName: ""
    property real from: 0
    property real to: 1
    property real value: 0
    // A drag that left the group keeps it open until the pointer enters and leaves again.
    property bool heldByDrag: false
    readonly property bool open: hover.hovered || slider.pressed || root.heldByDrag
    readonly property alias slider: slider
    readonly property alias button: button

    signal entered()
    signal dragStarted()
    signal moved(real value)
    signal released(real value)
    signal buttonTapped()

    width: box.width + 8 + button.width
    height: 38

    HoverHandler {
        id: hover

        onHoveredChanged: {
            if (hovered)
                root.entered();
            else if (!slider.pressed)
                root.heldByDrag = false;
        }
    }

    Row {
        anchors.fill: parent
        layoutDirection: Qt.RightToLeft
        spacing: 8

        Item {
            id: box

            objectName: root.objectName + "Box"
            width: root.open ? 140 : 0
            height: 38
            clip: true

            Behavior on width {
                NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
            }

            Rectangle {
                anchors.fill: parent
                radius: 19
                color: Qt.rgba(0, 0, 0, 0.5)
            }
            Slider {
                id: slider

                objectName: root.objectName + "Slider"
                x: 8
                width: 124
                height: parent.height
                from: root.from
                to: root.to
                value: root.value
                live: true
                onPressedChanged: {
                    if (pressed) {
                        root.heldByDrag = true;
                        root.dragStarted();
                    } else {
                        root.released(slider.value);
                    }
                }
                onMoved: root.moved(slider.value)

                background: Item {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - 1.5
                    width: slider.availableWidth
                    height: 3

                    Rectangle {
                        anchors.fill: parent
                        radius: 1.5
                        color: Qt.rgba(1, 1, 1, 0.25)
                    }
                    Rectangle {
                        width: parent.width * slider.visualPosition
                        height: parent.height
                        radius: 1.5
                        color: Theme.accent
                    }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    implicitWidth: 14
                    implicitHeight: 14
                    radius: 7
                    color: Theme.accent
                }
            }
        }
        PlayerCircleButton {
            id: button

            objectName: root.objectName + "Button"
            glyphName: root.glyphName
            onTapped: root.buttonTapped()
        }
    }
}
