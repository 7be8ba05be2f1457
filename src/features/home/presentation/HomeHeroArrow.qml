import QtQuick
import Nivra

// A round arrow button of the hero slider; brighter while the pointer is over it.
Item {
    id: root

    property int glyph: 0
    readonly property bool hovered: hover.hovered

    signal clicked()

    width: 48
    height: 48

    ShadowBox {
        id: shadow

        x: -shadow.extent
        y: -shadow.extent + 5
        width: root.width + 2 * shadow.extent
        height: root.height + 2 * shadow.extent
        circle: true
        blur: 14
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.hovered ? Qt.rgba(0, 0, 0, 0.62) : Qt.rgba(0, 0, 0, 0.40)
        border.width: 1.2
        border.color: root.hovered ? Qt.rgba(1, 1, 1, 0.28) : Qt.rgba(1, 1, 1, 0.14)

        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
    KitIcon {
        anchors.centerIn: parent
        glyph: root.glyph
        size: 22
        color: "white"
        opacity: root.hovered ? 1 : 0.88

        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.clicked()
    }
}
