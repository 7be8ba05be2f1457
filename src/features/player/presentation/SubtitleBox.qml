pragma ComponentBehavior: Bound

import QtQuick
import Nivra

// One subtitle in the user's style: centred lines in a rounded box, with the eight-shadow
// stroke or a soft drop shadow. The overlay over the video and the sheet's preview draw with it.
Item {
    id: root

    required property SubtitleState subtitles
    property string text: ""
    // The widest the box may grow; longer lines wrap.
    property real maxWidth: 600

    readonly property real textWidth: Math.min(label.implicitWidth, Math.max(0, root.maxWidth - 40))
    readonly property real strokeSize: root.subtitles.strokeSize
    // The eight stroke directions, in the order the stroke is drawn.
    readonly property var strokeOffsets: [[0, -1], [0.7, -0.7], [1, 0], [0.7, 0.7], [0, 1], [-0.7, 0.7], [-1, 0], [-0.7, -0.7]]

    implicitWidth: root.textWidth + 40
    implicitHeight: label.height + 28

    Rectangle {
        objectName: "subtitleBackground"
        anchors.fill: parent
        radius: 20
        color: root.subtitles.backgroundColor
    }

    Repeater {
        model: root.subtitles.strokeEnabled ? root.strokeOffsets : []

        Text {
            id: strokeCopy

            required property var modelData

            x: 20 + strokeCopy.modelData[0] * root.strokeSize
            y: 14 + strokeCopy.modelData[1] * root.strokeSize
            width: root.textWidth
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.4
            color: root.subtitles.strokeColor
            font: label.font
        }
    }

    ShadowText {
        x: 20
        y: 14
        width: root.textWidth
        height: label.height
        visible: !root.subtitles.strokeEnabled
        text: root.text
        color: "transparent"
        font: label.font
        horizontalAlignment: Text.AlignHCenter
        rightToLeft: true
        maximumLineCount: 1000
        lineHeight: 1.4
        shadowColor: Qt.rgba(0, 0, 0, 0.9)
        shadowOffsetX: 0
        shadowOffsetY: 1
        shadowBlur: 3
    }

    Text {
        id: label

        objectName: "subtitleText"
        x: 20
        y: 14
        width: root.textWidth
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.4
        color: root.subtitles.textColor
        font.family: Theme.persianFamily
        font.pixelSize: root.subtitles.fontSize
        font.weight: root.subtitles.fontWeight
    }
}
