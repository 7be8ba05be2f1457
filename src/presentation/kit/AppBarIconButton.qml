pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The round icon button of the top bars: violet disc when active, frosted dark disc
// otherwise, with an optional dot or count badge (cut by the circle).
Item {
    id: root

    property int glyph: 0
    property bool active: false
    property bool dot: false
    property int count: 0
    property real size: 40
    // Optional: the item this button floats over, frosted (blur sigma 12) behind the inactive
    // disc. A live blur of an arbitrary backdrop needs shader effects: the software scene graph
    // has none and shows the veil alone, and so does a software OpenGL rasteriser, where the blur
    // would cost the processor for every frame of what moves under it.
    property Item backdrop: null
    // The reach of the blur (3 sigma): the backdrop is read this far around the button, so its
    // edge blurs with what lies beside it.
    readonly property int frostReach: 36
    // Optional: replaces the glyph.
    property Component iconComponent: null

    signal tapped()

    width: root.size
    height: root.size
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    BackdropFrost {
        objectName: "iconFrost"
        anchors.fill: parent
        wanted: !root.active
        backdrop: root.backdrop
        cornerRadius: root.width / 2
        deviation: 12
        reach: root.frostReach
        halfResolution: true
    }
    VioletBox {
        anchors.fill: parent
        visible: root.active
        radius: width / 2
    }
    Rectangle {
        anchors.fill: parent
        visible: !root.active
        radius: width / 2
        color: Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.45)
    }
    TopBottomStroke {
        anchors.fill: parent
        strokeWidth: 1.2
        color: root.active ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.06)
    }
    KitIcon {
        anchors.centerIn: parent
        visible: root.iconComponent === null
        glyph: root.glyph
        size: 19
        color: root.active ? "black" : Theme.primary
    }
    Loader {
        anchors.centerIn: parent
        sourceComponent: root.iconComponent
    }
    Item {
        id: badge

        objectName: "iconBadge"
        visible: Kit.badgeVisible(root.dot, root.count)
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 4
        anchors.rightMargin: 4
        width: Math.max(18, badgeText.implicitWidth + 10)
        height: Math.max(18, badgeText.implicitHeight + 4)
        clip: false

        // The border (the window background, 1.5 px) under the violet fill, both cut by the button's circle.
        GradientBox {
            anchors.fill: parent
            radius: 10
            colors: [Theme.windowBackground]
            clipEllipse: Qt.rect(-badge.x, -badge.y, root.width, root.height)
        }
        VioletBox {
            anchors.fill: parent
            anchors.margins: 1.5
            radius: 8.5
            clipEllipse: Qt.rect(-badge.x - 1.5, -badge.y - 1.5, root.width, root.height)
        }
        Text {
            id: badgeText

            objectName: "iconBadgeText"
            anchors.centerIn: parent
            text: Kit.badgeText(root.count)
            color: "black"
            font.family: Theme.persianFamily
            font.pixelSize: 10
            font.weight: 800
            lineHeight: 1.0
        }
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
