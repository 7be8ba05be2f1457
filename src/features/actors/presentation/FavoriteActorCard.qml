import QtQuick
import Nivra

// One favourite person: the portrait filling a 2:3 card (or the initial), a dark fade along
// the bottom under the names and works line, and the role badge at the top right.
Item {
    id: root

    // Drawn physically, right to left by hand.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    required property int index
    required property string name
    required property string nameEn
    required property string avatarUrl
    required property string favouriteInitial
    required property string roleBadge
    required property string worksLine

    signal tapped(int index)

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: "#16161B"

        Text {
            objectName: "cardInitial"
            anchors.centerIn: parent
            visible: !portrait.ready
            text: root.favouriteInitial
            textFormat: Text.PlainText
            color: Theme.primary
            font.family: Theme.persianFamily
            font.pixelSize: 38
            font.weight: 800
        }
    }
    RoundedImage {
        id: portrait

        anchors.fill: parent
        radius: 22
        decodeWidth: 400
        url: root.avatarUrl
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(130, parent.height)
        radius: 22
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.92) }
        }
    }
    Rectangle {
        objectName: "roleBadge"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        width: badgeRow.implicitWidth + 16
        height: 24
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.6)

        Row {
            id: badgeRow

            anchors.centerIn: parent
            spacing: 4
            layoutDirection: Qt.RightToLeft

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 58459
                size: 11
                color: Theme.primary
            }
            Text {
                text: root.roleBadge
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 11
            }
        }
    }
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 2

        Text {
            width: parent.width
            text: root.name
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 14
            font.weight: 700
        }
        Text {
            width: parent.width
            visible: root.nameEn.length > 0
            text: root.nameEn
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#9A9AA5"
            font.family: Theme.latinFamily
            font.pixelSize: 11
        }
        Text {
            objectName: "worksLine"
            width: parent.width
            text: root.worksLine
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#8A8A95"
            font.family: Theme.persianFamily
            font.pixelSize: 11
        }
    }
    TapHandler {
        onTapped: root.tapped(root.index)
    }
}
