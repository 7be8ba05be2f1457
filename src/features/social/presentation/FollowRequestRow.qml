import QtQuick
import Nivra

// One follow request: the avatar, the name with its mark and "@" username, and the reject and
// accept buttons. While its answer is on its way the buttons do nothing and accept turns.
Rectangle {
    id: root

    required property var row
    readonly property bool enabledButtons: root.row.actionable && !root.row.busy

    signal acceptTapped()
    signal rejectTapped()

    height: 72
    radius: 16
    color: "#141414"
    border.width: 0.5
    border.color: "#222222"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // The picture over the letter: the letter shows until the picture has loaded, and stays
    // when there is none or it cannot be loaded.
    Item {
        id: avatar

        objectName: "requestAvatar"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44

        MetallicAvatar {
            anchors.fill: parent
            size: 44
            text: root.row.avatarLetter
            visible: !picture.visible
        }
        RoundedImage {
            id: picture

            anchors.fill: parent
            radius: 22
            decodeWidth: 128
            url: root.row.avatarUrl
            visible: root.row.avatarUrl.length > 0 && ready
        }
    }
    Column {
        anchors.right: avatar.left
        anchors.rightMargin: 12
        anchors.left: buttons.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Row {
            anchors.right: parent.right
            layoutDirection: Qt.RightToLeft
            spacing: 4

            Text {
                objectName: "requestName"
                width: Math.min(implicitWidth, root.width - 220)
                text: root.row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.weight: 700
            }
            VerifiedTick {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.row.verified
                size: 14
            }
        }
        Text {
            objectName: "requestUsername"
            anchors.right: parent.right
            text: "@" + root.row.username
            textFormat: Text.PlainText
            color: "#8A8A8A"
            font.family: Theme.latinFamily
            font.pixelSize: 12
        }
    }
    Row {
        id: buttons

        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        opacity: root.row.actionable ? 1 : 0.4

        // Accept, at the far end in reading order.
        Item {
            objectName: "requestAccept"
            width: 36
            height: 36

            VioletBox {
                anchors.fill: parent
                radius: 10
            }
            KitIcon {
                anchors.centerIn: parent
                visible: !root.row.busy
                glyph: 58327
                size: 16
                color: "black"
            }
            Rectangle {
                anchors.centerIn: parent
                visible: root.row.busy
                width: 16
                height: 16
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: "black"

                Rectangle {
                    width: 6
                    height: 6
                    color: "#A78BFA"
                }
                RotationAnimation on rotation {
                    running: root.row.busy
                    loops: Animation.Infinite
                    from: 0
                    to: 360
                    duration: 800
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.enabledButtons
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.acceptTapped()
            }
        }
        Rectangle {
            objectName: "requestReject"
            width: 36
            height: 36
            radius: 10
            color: "#1F1F24"

            KitIcon {
                anchors.centerIn: parent
                glyph: 58745
                size: 15
                color: "#8A8A8A"
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.enabledButtons
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.rejectTapped()
            }
        }
    }
}
