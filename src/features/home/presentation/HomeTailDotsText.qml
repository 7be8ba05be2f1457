import QtQuick
import Nivra

// A title in one line: a Persian title too wide keeps its end with "…" on the right; an
// English one keeps its beginning and ends with an ellipsis.
Text {
    id: root

    property string fullText: ""
    property real pixelSize: 17
    property int weight: 800
    property real spacing: 0

    text: TailDots.fit(root.fullText, root.width, root.pixelSize, root.weight, root.spacing)
    textFormat: Text.PlainText
    maximumLineCount: 1
    elide: Text.ElideRight
    clip: true
    horizontalAlignment: Text.AlignRight
    color: "white"
    font.family: Theme.persianFamily
    font.pointSize: Kit.pt(root.pixelSize)
    font.weight: root.weight
    font.letterSpacing: root.spacing
    lineHeight: 1.25
}
