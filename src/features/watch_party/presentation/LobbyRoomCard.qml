import QtQuick
import Nivra

// A room of the lobby's rooms section, right to left: the poster, "روم فعال" with its green
// dot, the title with the episode badge, the watcher line, then the close button and
// "ادامه روم" at the left end.
Rectangle {
    id: root

    // The roles of a card of the lobby's rooms model.
    required property string roomId
    required property string title
    required property string poster
    required property string badge
    required property string line
    required property bool counted
    required property bool current

    signal continueTapped()
    signal closeTapped()

    implicitHeight: 104
    radius: 18
    color: "#121214"
    border.width: 1
    border.color: root.current ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.35) : Theme.border
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        id: posterBox

        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 56
        height: 80
        radius: 10
        color: "#1E1E22"
        clip: true

        KitIcon {
            anchors.centerIn: parent
            visible: !posterImage.ready
            glyphName: "film"
            size: 20
            color: "#55555C"
        }
        RoundedImage {
            id: posterImage

            objectName: "roomPoster"
            anchors.fill: parent
            radius: 10
            decodeWidth: 160
            url: root.poster
        }
    }

    Column {
        anchors.right: posterBox.left
        anchors.rightMargin: 12
        anchors.left: buttons.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Row {
            anchors.right: parent.right
            layoutDirection: Qt.RightToLeft
            spacing: 6

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: "#22C55E"
            }
            Text {
                text: "روم فعال"
                textFormat: Text.PlainText
                color: "#22C55E"
                font.family: Theme.persianFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        Row {
            anchors.right: parent.right
            width: parent.width
            layoutDirection: Qt.RightToLeft
            spacing: 8

            Text {
                objectName: "roomTitle"
                width: Math.min(implicitWidth, parent.width - (badgeBox.visible ? badgeBox.width + 8 : 0))
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                maximumLineCount: 1
                horizontalAlignment: Text.AlignRight
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            Rectangle {
                id: badgeBox

                objectName: "roomBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.badge !== ""
                width: badgeText.implicitWidth + 14
                height: 22
                radius: 11
                color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.16)

                Text {
                    id: badgeText

                    anchors.centerIn: parent
                    text: root.badge
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.family: Theme.persianFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }
        Row {
            anchors.right: parent.right
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.counted
                glyphName: "users"
                size: 13
                color: "#9A9AA2"
            }
            Text {
                objectName: "roomLine"
                text: root.line
                textFormat: Text.PlainText
                color: "#9A9AA2"
                font.family: Theme.persianFamily
                font.pixelSize: 12
            }
        }
    }

    Row {
        id: buttons

        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Rectangle {
            objectName: "roomContinue"
            anchors.verticalCenter: parent.verticalCenter
            width: continueText.implicitWidth + 28
            height: 36
            radius: 12
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#C4B0FD" }
                GradientStop { position: 0.45; color: "#A78BFA" }
                GradientStop { position: 1; color: "#7C3AED" }
            }

            Text {
                id: continueText

                anchors.centerIn: parent
                text: "ادامه روم"
                textFormat: Text.PlainText
                color: "black"
                font.family: Theme.persianFamily
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            TapHandler {
                cursorShape: Qt.PointingHandCursor
                onTapped: root.continueTapped()
            }
        }
        Rectangle {
            objectName: "roomClose"
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: Qt.rgba(0xEF / 255, 0x44 / 255, 0x44 / 255, 0.12)
            border.width: 1
            border.color: Qt.rgba(0xEF / 255, 0x44 / 255, 0x44 / 255, 0.35)

            KitIcon {
                anchors.centerIn: parent
                glyphName: "cross-small"
                size: 16
                color: "#F87171"
            }
            TapHandler {
                cursorShape: Qt.PointingHandCursor
                onTapped: root.closeTapped()
            }
        }
    }
}
