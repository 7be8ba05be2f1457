import QtQuick
import Nivra

// A labelled box of the header: the label small and grey over the value. The value reads left
// to right (a user name, a bio typed in any script) and, when it is a user name ("@..."), in
// the Latin face. An optional icon after the value takes its own tap.
Rectangle {
    id: root

    property string label: ""
    property string value: ""
    property color valueColor: Theme.textPrimary
    property int maxLines: 1
    property int glyph: 0

    signal iconTapped()

    implicitHeight: content.implicitHeight + 28
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.04)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.06)

    Column {
        id: content

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 14
        spacing: 6

        Text {
            anchors.right: parent.right
            text: root.label
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.persianFamily
            font.pixelSize: 12
        }
        Item {
            width: parent.width
            height: valueText.implicitHeight

            Text {
                id: valueText

                objectName: "infoValue"
                anchors.left: parent.left
                width: parent.width - (icon.visible ? icon.width + 8 : 0)
                text: root.value
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                // A bio or a name in any script stays laid out left to right as the box asks.
                LayoutMirroring.enabled: false
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: root.maxLines
                color: root.valueColor
                font.family: root.value.startsWith("@") ? Theme.latinFamily : Theme.persianFamily
                font.pixelSize: 15
            }
            KitIcon {
                id: icon

                objectName: "infoIcon"
                anchors.left: valueText.left
                anchors.leftMargin: Math.min(valueText.implicitWidth, valueText.width) + 8
                anchors.verticalCenter: valueText.verticalCenter
                visible: root.glyph !== 0
                glyph: root.glyph
                size: 16
                color: Theme.textMuted

                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.iconTapped()
                }
            }
        }
    }
}
