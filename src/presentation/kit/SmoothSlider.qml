import QtQuick
import QtQuick.Controls
import Nivra

// A slider for values the caller applies on every report: the thumb follows at once, the
// caller hears intermediate values after an 80 ms rest and the final value at the end.
Slider {
    id: root

    property real externalValue: 0
    property int divisions: 0
    property string label: ""
    property color activeColor: Theme.accent
    property color inactiveColor: Theme.border
    readonly property alias controller: ctrl

    signal valueReported(real value)
    signal changeEnded(real value)

    stepSize: root.divisions > 0 ? (root.to - root.from) / root.divisions : 0
    snapMode: root.divisions > 0 ? Slider.SnapAlways : Slider.NoSnap
    value: ctrl.displayValue
    onMoved: ctrl.dragChanged(root.value)
    onPressedChanged: if (!root.pressed) ctrl.dragEnded(root.value)

    SmoothSliderController {
        id: ctrl

        value: root.externalValue
        minimum: root.from
        maximum: root.to
        onValueChangeRequested: v => root.valueReported(v)
        onChangeEnded: v => root.changeEnded(v)
    }
    background: Item {
        x: root.leftPadding
        y: root.topPadding + root.availableHeight / 2 - 2
        width: root.availableWidth
        height: 4
        implicitWidth: 200
        implicitHeight: 4

        Rectangle {
            anchors.fill: parent
            radius: 2
            color: root.inactiveColor
        }
        Rectangle {
            x: root.mirrored ? parent.width * root.visualPosition : 0
            width: root.mirrored ? parent.width * (1 - root.visualPosition) : parent.width * root.visualPosition
            height: parent.height
            radius: 2
            color: root.activeColor
        }
    }
    handle: Rectangle {
        x: root.leftPadding + root.visualPosition * (root.availableWidth - width)
        y: root.topPadding + root.availableHeight / 2 - height / 2
        implicitWidth: 20
        implicitHeight: 20
        radius: 10
        color: root.activeColor

        Rectangle {
            visible: root.pressed && root.label.length > 0
            anchors.bottom: parent.top
            anchors.bottomMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            width: valueLabel.implicitWidth + 16
            height: 26
            radius: 13
            color: root.activeColor

            Text {
                id: valueLabel

                anchors.centerIn: parent
                text: root.label
                color: "black"
                font.family: Theme.persianFamily
                font.pixelSize: 12
                font.weight: 700
            }
        }
    }
}
