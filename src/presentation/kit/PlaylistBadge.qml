import QtQuick
import Nivra

// A small frosted badge: what the card's painted layers (`backdrop`, inside `area`) draw behind
// it, blurred with a Gaussian of sigma 6; a dark veil, a glyph and a text.
Item {
    id: root

    property int glyph: 0
    property string text: ""
    property Item area: null
    // What lies behind the badge: a plain fill over the whole area, then painted items, back to
    // front.
    property color backdropFill: "transparent"
    property var backdrop: []

    width: row.implicitWidth + 14
    height: row.implicitHeight + 8
    LayoutMirroring.enabled: false

    FrostedPane {
        objectName: "badgeFrost"
        anchors.fill: parent
        area: root.area
        fillColor: root.backdropFill
        sources: root.backdrop
        sigma: 6
        radius: 8
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.45)
        border.width: 0.5
        border.color: Theme.hairline
    }
    Row {
        id: row

        anchors.centerIn: parent
        layoutDirection: Qt.RightToLeft
        spacing: 4

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: root.glyph
            size: 11
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(10.5)
            font.weight: 700
            lineHeight: 1.0
        }
    }
}
