import QtQuick
import Nivra

// The last tile of a poster row: opens the whole section.
Item {
    id: root

    property real tileWidth: 140
    property real tileHeight: 210
    property bool hovered: hover.hovered

    signal tapped()

    width: root.tileWidth
    height: root.tileHeight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    KitShadow {
        target: box
        radius: 18
        offsetY: 8
        blur: root.hovered ? 22 : 16
        color: root.hovered ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.22) : Qt.rgba(0, 0, 0, 0.3)
        Behavior on blur { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }
    Rectangle {
        id: box

        anchors.fill: parent
        radius: 18
        border.width: 0.8
        border.color: root.hovered ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.45) : Qt.rgba(1, 1, 1, 0.07)
        gradient: Gradient {
            GradientStop { position: 0; color: "#1B1926" }
            GradientStop { position: 1; color: "#120F1B" }
        }
        Behavior on border.color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 12

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 44
                height: 44

                KitShadow {
                    target: chip
                    radius: 14
                    offsetY: 5
                    blur: 12
                    color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.3)
                }
                VioletBox {
                    id: chip

                    anchors.fill: parent
                    radius: 14

                    KitIcon {
                        anchors.centerIn: parent
                        glyph: 0xE08E
                        size: 21
                        color: "black"
                    }
                }
            }
            Text {
                width: parent.width - 16
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                text: "مشاهده همه"
                color: Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13.5)
                font.weight: 800
                font.letterSpacing: -0.2
            }
        }
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
