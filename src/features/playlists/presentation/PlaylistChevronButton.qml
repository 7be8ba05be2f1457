import QtQuick
import Nivra

// The round frosted back button of the playlist lists (40 px, the chevron glyph).
Rectangle {
    id: root

    signal tapped()

    width: 40
    height: 40
    radius: 20
    color: area.containsMouse ? Qt.rgba(0x1A / 255, 0x1A / 255, 0x1A / 255, 0.85) : Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.6)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.08)

    KitIcon {
        anchors.centerIn: parent
        glyph: 57486
        size: 18
        color: Theme.textPrimary
    }
    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
