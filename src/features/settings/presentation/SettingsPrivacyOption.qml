import QtQuick
import Nivra

// One choice of the privacy popup: title over subtitle, and a round selector at the far end.
Item {
    id: root

    property bool selected: false
    property string title: ""
    property string subtitle: ""

    signal tapped()

    implicitHeight: texts.implicitHeight + 32
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: root.selected ? "#1C1C1C" : Theme.background
        border.width: 1
        border.color: root.selected ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.05)

        Behavior on color {
            ColorAnimation { duration: 160 }
        }
    }
    Column {
        id: texts

        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.left: selector.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.WordWrap
            color: Theme.groupedSecondary
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
    }
    Rectangle {
        id: selector

        objectName: "privacySelector"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        radius: 10
        color: root.selected ? Theme.primary : "transparent"
        border.width: root.selected ? 0 : 1.5
        border.color: Theme.groupedFaint

        KitIcon {
            anchors.centerIn: parent
            visible: root.selected
            glyph: 58327
            size: 11
            color: "black"
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
