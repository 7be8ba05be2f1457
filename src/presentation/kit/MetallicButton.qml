import QtQuick
import Nivra

// The main action button: violet (primary) or dark (secondary), full width, icon then label
// read from the right.
Item {
    id: root

    property string label: ""
    property int glyph: 0
    property bool primary: true
    property real cornerRadius: 16

    signal tapped()

    implicitHeight: 48
    implicitWidth: 200
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    KitShadow {
        visible: root.primary
        target: box
        radius: root.cornerRadius
        blur: 18
        offsetY: 4
        color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.14)
    }
    GradientBox {
        id: box

        anchors.fill: parent
        radius: root.cornerRadius
        colors: root.primary ? [Theme.accentLight, Theme.accent, Theme.accentDeep] : ["#1A1A1A", Theme.surface, "#0E0E0E"]
        stops: root.primary ? [0, 0.45, 1] : [0, 0.5, 1]
        start: root.primary ? Qt.point(-0.87, -0.5) : Qt.point(0, -1)
        end: root.primary ? Qt.point(0.87, 0.5) : Qt.point(0, 1)
        borderWidth: 0.6
        borderColor: root.primary ? Qt.rgba(1, 1, 1, 0.15) : Theme.border
    }
    Row {
        id: row

        readonly property color ink: root.primary ? Qt.rgba(0, 0, 0, 0.85) : "white"

        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 24)
        layoutDirection: Qt.RightToLeft
        spacing: 8

        KitIcon {
            id: icon

            anchors.verticalCenter: parent.verticalCenter
            visible: root.glyph !== 0
            glyph: root.glyph
            size: 18
            color: row.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - 24 - (icon.visible ? icon.width + 8 : 0))
            text: root.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.ink
            font.family: Theme.persianFamily
            font.pixelSize: 14
            font.weight: 700
            font.letterSpacing: -0.2
        }
    }
    TapHandler {
        // A push button: it holds the press, so nothing beneath it (a card scrolled under a
        // floating bar) takes the same click.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.tapped()
    }
}
