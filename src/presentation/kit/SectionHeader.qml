import QtQuick
import Nivra

// A home section's title (shrunk to fit, never wrapped) with an optional subtitle.
Item {
    id: root

    property string title: ""
    property string subtitle: ""
    property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real inset: Kit.contentPadding(root.windowWidth)

    implicitHeight: 46 + col.implicitHeight + 14
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Column {
        id: col

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.inset
        anchors.rightMargin: root.inset
        y: 46
        spacing: 2

        Item {
            width: parent.width
            height: titleText.implicitHeight * titleText.fit

            Text {
                id: titleText

                objectName: "sectionTitle"
                readonly property real fit: implicitWidth > parent.width && implicitWidth > 0 ? parent.width / implicitWidth : 1

                anchors.right: parent.right
                text: root.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                color: Theme.textPrimary
                font: Theme.headlineMedium
                scale: fit
                transformOrigin: Item.TopRight
            }
        }
        Text {
            width: parent.width
            visible: root.subtitle.length > 0
            text: root.subtitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textMuted
            font.family: Theme.persianFamily
            font.pixelSize: 11
            font.weight: 500
        }
    }
}
