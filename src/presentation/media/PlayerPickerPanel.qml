import QtQuick
import Nivra

// The frame of a player picker: a dark panel with a grey header and a close glyph, entering
// over 140 ms from 12 px to the left. Rows go into `rows`. The panel is laid out as drawn (the
// heading and labels on the right, close and check on the left) under either reading direction.
Rectangle {
    id: root

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    property string heading: ""
    default property alias rows: rowColumn.data

    signal closeRequested()

    implicitHeight: column.implicitHeight + 16
    radius: 14
    color: Qt.rgba(0.07, 0.07, 0.09, 0.94)
    border.color: Qt.rgba(1, 1, 1, 0.08)
    border.width: 1
    opacity: 0

    transform: Translate {
        id: shift

        x: -12
    }
    // Enters each time it opens.
    onVisibleChanged: {
        if (!visible)
            return;
        root.opacity = 0;
        shift.x = -12;
        enter.restart();
    }

    ParallelAnimation {
        id: enter

        NumberAnimation { target: root; property: "opacity"; to: 1; duration: 140; easing.type: Easing.OutCubic }
        NumberAnimation { target: shift; property: "x"; to: 0; duration: 140; easing.type: Easing.OutCubic }
    }

    // Clicks on the panel stay on it.
    MouseArea {
        anchors.fill: parent
    }

    Column {
        id: column

        x: 8
        y: 8
        width: parent.width - 16
        spacing: 4

        Item {
            width: parent.width
            height: 24

            Text {
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: root.heading
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.persianFamily
                font.pixelSize: 11
            }
            KitIcon {
                objectName: "pickerClose"
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE579
                size: 12
                color: Theme.textMuted

                TapHandler {
                    onTapped: root.closeRequested()
                }
            }
        }
        Column {
            id: rowColumn

            width: parent.width
            spacing: 2
        }
    }
}
