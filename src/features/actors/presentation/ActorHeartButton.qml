import QtQuick
import Nivra

// The heart: solid and violet when the person is a favourite; each change squeezes it to 0.7,
// springs it past 1.2 and leaves it at 1.18.
Item {
    id: root

    // Drawn physically, right to left by hand.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    property bool favourite: false
    property real pop: 0
    property bool seen: false
    readonly property real iconScale: root.seen ? ActorLayout.heartScale(root.pop) : 1

    signal tapped()

    width: 40
    height: 40

    onFavouriteChanged: {
        root.seen = true;
        popAnimation.restart();
    }

    NumberAnimation {
        id: popAnimation

        target: root
        property: "pop"
        from: 0
        to: 1
        duration: 460
    }

    // The button draws the disc; the heart above it is drawn here so it can use the solid
    // font and its own scale.
    AppBarIconButton {
        anchors.fill: parent
        size: 40
        glyph: 0
        active: root.favourite
        onTapped: if (root.enabled) root.tapped()
    }
    KitIcon {
        objectName: "heartIcon"
        anchors.centerIn: parent
        glyph: 59809
        solid: root.favourite
        size: 19
        color: root.favourite ? "black" : Theme.primary
        scale: root.iconScale
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
