pragma ComponentBehavior: Bound

import QtQuick
import Nivra

// One subtitle in the user's style: centred lines in a rounded box, with the eight-shadow
// stroke or a soft drop shadow. The overlay over the video and the sheet's preview draw with it.
// Each line of the cue is a paragraph of its own (the state gives each its direction), so an
// English line over a Persian one keeps both in their order; a long line wraps within its own.
Item {
    id: root

    required property SubtitleState subtitles
    property string text: ""
    // The widest the box may grow; longer lines wrap.
    property real maxWidth: 600

    readonly property var lines: root.subtitles.cueLines(root.text)
    readonly property real textWidth: Math.min(measure.implicitWidth, Math.max(0, root.maxWidth - 40))
    readonly property font lineFont: Qt.font({
        family: Theme.persianFamily,
        pixelSize: root.subtitles.fontSize,
        weight: root.subtitles.fontWeight
    })
    readonly property real strokeSize: root.subtitles.strokeSize
    // The eight stroke directions, in the order the stroke is drawn.
    readonly property var strokeOffsets: [[0, -1], [0.7, -0.7], [1, 0], [0.7, 0.7], [0, 1], [-0.7, 0.7], [-1, 0], [-0.7, -0.7]]

    implicitWidth: root.textWidth + 40
    implicitHeight: lineColumn.height + 28

    // Measures the widest line unwrapped.
    Text {
        id: measure

        visible: false
        text: root.text
        textFormat: Text.PlainText
        font: root.lineFont
    }

    Rectangle {
        objectName: "subtitleBackground"
        anchors.fill: parent
        radius: 20
        color: root.subtitles.backgroundColor
    }

    Column {
        id: lineColumn

        objectName: "subtitleLines"
        x: 20
        y: 14
        width: root.textWidth

        Repeater {
            model: root.lines

            Item {
                id: line

                required property var modelData

                width: root.textWidth
                height: label.height

                Repeater {
                    model: root.subtitles.strokeEnabled ? root.strokeOffsets : []

                    Text {
                        id: strokeCopy

                        required property var modelData

                        x: strokeCopy.modelData[0] * root.strokeSize
                        y: strokeCopy.modelData[1] * root.strokeSize
                        width: root.textWidth
                        text: line.modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.4
                        color: root.subtitles.strokeColor
                        font: root.lineFont
                    }
                }

                ShadowText {
                    width: root.textWidth
                    height: label.height
                    visible: !root.subtitles.strokeEnabled
                    text: line.modelData.text
                    color: "transparent"
                    font: root.lineFont
                    horizontalAlignment: Text.AlignHCenter
                    rightToLeft: line.modelData.rightToLeft
                    maximumLineCount: 1000
                    lineHeight: 1.4
                    shadowColor: Qt.rgba(0, 0, 0, 0.9)
                    shadowOffsetX: 0
                    shadowOffsetY: 1
                    shadowBlur: 3
                }

                Text {
                    id: label

                    objectName: "subtitleLine"
                    width: root.textWidth
                    text: line.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.4
                    color: root.subtitles.textColor
                    font: root.lineFont
                }
            }
        }
    }
}
