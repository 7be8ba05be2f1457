import QtQuick
import Nivra

// The IMDb score label: "IMDb" at the right, the score at its left, on accent violet.
Rectangle {
    id: root

    property string score: ""
    property real badgeScale: 1

    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 7
    width: implicitWidth
    height: implicitHeight
    radius: 6
    color: Theme.accent
    scale: root.badgeScale
    transformOrigin: Item.Center
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Row {
        id: row

        anchors.centerIn: parent
        layoutDirection: Qt.RightToLeft
        spacing: 3

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "IMDb"
            color: "black"
            font.family: Theme.latinFamily
            font.pointSize: Kit.pt(8.5)
            font.weight: 800
            font.letterSpacing: 0.4
        }
        Text {
            objectName: "imdbScore"
            anchors.verticalCenter: parent.verticalCenter
            text: root.score
            textFormat: Text.PlainText
            color: "black"
            font.family: Theme.latinFamily
            font.pixelSize: 9
            font.weight: 700
        }
    }
}
