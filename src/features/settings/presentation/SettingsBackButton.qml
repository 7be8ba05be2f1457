pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The floating back button of the settings page: a frosted dark circle with the back glyph.
Item {
    id: root

    // The item the button floats over, blurred behind it.
    property Item backdrop: null

    signal tapped()

    width: 40
    height: 40
    LayoutMirroring.enabled: false

    BackdropFrost {
        anchors.fill: parent
        backdrop: root.backdrop
        cornerRadius: root.width / 2
        deviation: 18
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.72)
        border.width: 0.5
        border.color: Theme.hairline
    }
    KitIcon {
        anchors.centerIn: parent
        glyph: 57487
        size: 19
        color: Theme.primary
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
