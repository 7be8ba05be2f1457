import QtQuick
import Nivra

// One icon glyph, by the code point the design names it with (see Glyphs). One glyph per
// Text item: many icon code points are right-to-left characters.
Text {
    id: root

    property int glyph: 0
    property string glyphName: ""
    property bool solid: false
    property real size: 19

    text: root.glyphName.length > 0 ? Glyphs.named(root.glyphName, root.solid) : Glyphs.text(root.glyph, root.solid)
    textFormat: Text.PlainText
    font.family: root.solid ? Theme.iconsSolidFamily : Theme.iconsRegularFamily
    font.pointSize: Kit.pt(root.size)
    color: Theme.textPrimary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
