import QtQuick
import Nivra

// One row of the public profile's bio card: an icon, the value over its label and, for the
// username, a small copy button at the row's end.
Item {
    id: root

    property int glyph: 0
    property string label: ""
    property string value: ""
    property int maxLines: 1
    property bool copyable: false

    signal copyTapped()

    height: visible ? Math.max(56, texts.height + 20) : 0

    KitIcon {
        id: icon

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        glyph: root.glyph
        size: 17
        color: Theme.accentLight
    }
    Column {
        id: texts

        anchors.right: icon.left
        anchors.rightMargin: 12
        anchors.left: copy.visible ? copy.right : parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "publicProfileInfoValue"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: root.value.length > 0 ? root.value : "—"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: root.maxLines
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: root.label
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.persianFamily
            font.pixelSize: 12
        }
    }
    Rectangle {
        id: copy

        objectName: root.copyable ? "publicProfileCopyButton" : ""
        visible: root.copyable
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 17
        color: Theme.darkBox

        KitIcon {
            anchors.centerIn: parent
            glyph: 58684
            size: 14
        }
        TapHandler {
            onTapped: root.copyTapped()
        }
    }
}
