import QtQuick
import Nivra

// The title row at the top of a bottom sheet, with an optional close glyph.
Item {
    id: root

    property string title: ""
    property bool closable: false

    signal closeTapped()

    implicitHeight: Math.max(titleText.implicitHeight, 24)
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Text {
        id: titleText

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font.family: Theme.persianFamily
        font.pixelSize: 18
        font.weight: 800
        font.letterSpacing: -0.3
    }
    KitIcon {
        objectName: "modalClose"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: root.closable
        glyph: 0xE579
        size: 20
        color: Theme.textMuted

        TapHandler {
            onTapped: root.closeTapped()
        }
    }
}
