import QtQuick
import Nivra

// The icon of a navigation item: a glyph of the icon fonts (regular, or solid when asked and
// available), or a vector asset drawn in the same colour.
Item {
    id: root

    property int glyph: 0
    property string asset: ""
    property bool solid: false
    property real size: 18
    property color color: Theme.primary

    implicitWidth: root.size
    implicitHeight: root.size

    KitIcon {
        anchors.centerIn: parent
        visible: root.asset.length === 0
        glyph: root.glyph
        // The regular form stands in where the font has no solid one.
        solid: root.solid && Glyphs.text(root.glyph, true).length > 0
        size: root.size
        color: root.color
    }
    TintedSvgIcon {
        anchors.fill: parent
        visible: root.asset.length > 0
        source: root.asset
        color: root.color
    }
}
