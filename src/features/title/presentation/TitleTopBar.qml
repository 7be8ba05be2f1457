import QtQuick
import Nivra

// The title page's own top bar: back at the right, the title fading in with the scroll, the
// save button at the left; its dark fill grows with the scroll progress.
Item {
    id: root

    property string title: ""
    property real progress: 0
    property bool saved: false
    property bool showSave: true
    property real topInset: 0

    signal back()
    signal toggleSave()

    implicitHeight: root.topInset + 8 + 44 + 10
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.96 * root.progress) }
            GradientStop { position: 0.42; color: Qt.rgba(0, 0, 0, 0.78 * root.progress) }
            GradientStop { position: 0.72; color: Qt.rgba(0, 0, 0, 0.22 * root.progress) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    AppBarIconButton {
        id: backButton

        objectName: "titleBackButton"
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: root.topInset + 8 + 2
        glyph: 0xE08F
        size: 40
        onTapped: root.back()
    }
    Text {
        objectName: "titleBarText"
        anchors.right: backButton.left
        anchors.rightMargin: 12
        anchors.left: saveButton.right
        anchors.verticalCenter: backButton.verticalCenter
        text: root.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        color: "white"
        font.family: Theme.persianFamily
        font.pointSize: Kit.pt(16)
        font.weight: 700
        font.letterSpacing: -0.3
        opacity: root.progress
        Behavior on opacity { NumberAnimation { duration: 220 } }
    }
    TitleSaveButton {
        id: saveButton

        objectName: "titleSaveButton"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: backButton.verticalCenter
        visible: root.showSave
        saved: root.saved
        onToggle: root.toggleSave()
    }
}
