import QtQuick
import Nivra

// The top bar of full screens: back button, centred title, optional trailing control. It
// floats over the page (place it at the top of a stack above the scroll view) and fades in a
// dark scrim as the page scrolls, finding the page's vertical scroll views by itself.
Item {
    id: root

    property string title: ""
    property bool showBack: true
    property bool fixedCenter: false
    // A number 0..1 overrides the measured scrim; undefined measures.
    property var forcedOpacity: undefined
    property real topInset: 0
    property Component trailing: null
    // Trailing controls declared as items of the screen's own document (what a screen whose
    // components are bound to it uses, since the bar cannot make its components).
    property alias trailingItems: trailingSlot.data
    property Item backdrop: null
    readonly property real effectiveOpacity: Kit.effectiveScrim(root.forcedOpacity, watcher.opacity, root.title.length > 0)
    readonly property bool scrimOn: root.effectiveOpacity > 0.01

    signal back()

    implicitHeight: root.topInset + 8 + row.height + (root.scrimOn ? 24 : 10)
    Behavior on implicitHeight { NumberAnimation { duration: 200 } }
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    AppBarScrimWatcher {
        id: watcher

        bar: root
    }
    Rectangle {
        objectName: "appBarScrim"
        anchors.fill: parent
        opacity: root.scrimOn ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.96 * root.effectiveOpacity) }
            GradientStop { position: 0.42; color: Qt.rgba(0, 0, 0, 0.78 * root.effectiveOpacity) }
            GradientStop { position: 0.72; color: Qt.rgba(0, 0, 0, 0.22 * root.effectiveOpacity) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Item {
        id: row

        x: 16
        y: root.topInset + 8
        width: root.width - 32
        height: root.fixedCenter ? 42 : 40

        AppBarIconButton {
            id: backButton

            objectName: "appBarBack"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.showBack
            size: 40
            glyph: 0xE08F
            backdrop: root.backdrop
            onTapped: root.back()
        }
        Loader {
            id: trailingLoader

            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: item ? (item as Item).width : (trailingSlot.childrenRect.width > 0 ? trailingSlot.childrenRect.width : 40)
            sourceComponent: root.trailing
        }
        Item {
            id: trailingSlot

            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
        ShadowText {
            objectName: "appBarTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: root.fixedCenter ? 56 - row.x : trailingLoader.width + 12
            width: root.fixedCenter ? root.width - 112 : row.width - 40 - 24 - trailingLoader.width
            text: root.title
            horizontalAlignment: Text.AlignHCenter
            rightToLeft: true
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pixelSize: 16
            font.weight: 800
            font.letterSpacing: -0.3
            // Over the bare page the title casts its own shadow; the scrim replaces it.
            shadowColor: root.scrimOn ? "transparent" : "#DD000000"
            shadowOffsetY: 3
            shadowBlur: 10
        }
    }
}
