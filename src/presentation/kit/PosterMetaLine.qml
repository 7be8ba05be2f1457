import QtQuick
import Nivra

// A poster card's line under the face: year (Persian digits), a dot, the genre.
Item {
    id: root

    property var movie: ({})

    implicitHeight: year.implicitHeight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Text {
        id: year

        objectName: "metaYear"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: Kit.metaYear(root.movie || {})
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.persianFamily
        font.pixelSize: 13
        font.weight: 500
    }
    Rectangle {
        id: dot

        anchors.right: year.left
        anchors.rightMargin: year.text.length > 0 ? 6 : 0
        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: 3
        color: Theme.textMuted
    }
    Text {
        objectName: "metaGenre"
        anchors.right: dot.left
        anchors.rightMargin: 6
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: (root.movie && root.movie.genre) ? String(root.movie.genre) : ""
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.textMuted
        font.family: Theme.persianFamily
        font.pixelSize: 13
        font.weight: 500
    }
}
