import QtQuick
import Qt5Compat.GraphicalEffects
import Nivra

// A small frosted badge: what lies behind it (`backdrop`) blurred, a dark veil, a glyph and a
// text.
Item {
    id: root

    property int glyph: 0
    property string text: ""
    property Item backdrop

    width: row.implicitWidth + 14
    height: row.implicitHeight + 8
    LayoutMirroring.enabled: false

    Item {
        id: blurArea

        anchors.fill: parent
        visible: root.backdrop !== null
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: blurArea.width
                height: blurArea.height
                radius: 8
            }
        }

        ShaderEffectSource {
            id: behind

            anchors.fill: parent
            sourceItem: root.backdrop
            sourceRect: root.backdrop ? Qt.rect(root.x, root.y, root.width, root.height) : Qt.rect(0, 0, 0, 0)
            visible: false
            live: true
        }
        GaussianBlur {
            anchors.fill: parent
            source: behind
            radius: 12
            samples: 25
            deviation: 6
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.45)
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.08)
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
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(10.5)
            font.weight: 700
            lineHeight: 1.0
        }
    }
}
