import QtQuick
import Nivra

// Why the user's room ended under them (its host closed it, or the user was removed). It lives
// in the shell, above every screen, because the room player that was showing goes with the room;
// it stays until the user dismisses it and lets no click through.
Rectangle {
    id: notice

    property string text: ""

    signal dismissed()

    color: Qt.rgba(0, 0, 0, 0.7)

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }
    Rectangle {
        anchors.centerIn: parent
        width: 340
        height: column.implicitHeight + 40
        radius: Theme.cardRadius
        color: "#1C1C1E"

        Column {
            id: column

            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 14

            Text {
                objectName: "roomNoticeTitle"
                width: parent.width
                // "Room" opens the line: without the mark it would read, and align, left to right.
                text: Kit.persianLine("Room بسته شد")
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            Text {
                objectName: "roomNoticeText"
                width: parent.width
                text: Kit.persianLine(notice.text)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#B3B3B3"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            MetallicButton {
                objectName: "roomNoticeOk"
                width: 110
                label: "باشه"
                primary: true
                onTapped: notice.dismissed()
            }
        }
    }
}
