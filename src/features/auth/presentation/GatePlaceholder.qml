import QtQuick
import Nivra

// Stands in for a view of the gate whose screen is not part of the app yet.
Item {
    id: placeholder

    objectName: "gatePlaceholder"

    property string title: ""
    property bool showBack: false

    signal back()

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    Text {
        anchors.centerIn: parent
        text: placeholder.title
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font: Theme.displayMedium
    }

    Rectangle {
        objectName: "gatePlaceholderBack"
        visible: placeholder.showBack
        // Back sits at the start of a right-to-left page: the top-right corner, unmirrored.
        LayoutMirroring.enabled: false
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 20
        width: 40
        height: 40
        radius: 20
        color: Theme.controlFill

        Text {
            objectName: "gatePlaceholderBackGlyph"
            anchors.centerIn: parent
            text: Glyphs.text(0xE08F)
            textFormat: Text.PlainText
            font.family: Theme.iconsRegularFamily
            font.pixelSize: 18
            color: Theme.textPrimary
        }

        MouseArea {
            anchors.fill: parent
            onClicked: placeholder.back()
        }
    }
}
