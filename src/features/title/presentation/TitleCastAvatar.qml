import QtQuick
import Nivra

// One cast member: a violet rounded square with the initial, the name and the role; pressing
// shrinks it a little.
Item {
    id: root

    property string name: ""
    property string role: ""
    property string initial: ""

    signal tapped()

    implicitWidth: 92
    implicitHeight: column.implicitHeight
    scale: tap.pressed ? 0.94 : 1.0
    Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }

    Column {
        id: column

        width: parent.width
        spacing: 0

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84

            KitShadow {
                target: square
                radius: 22
                blur: 14
                offsetY: 4
                color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.10)
            }
            GradientBox {
                id: square

                anchors.fill: parent
                radius: 22
                colors: [Theme.accentLight, Theme.accent, Theme.accentDeep]
                stops: [0, 0.45, 1]
                start: Qt.point(-0.87, -0.5)
                end: Qt.point(0.87, 0.5)
                borderWidth: 0.6
                borderColor: "#222222"
            }
            Text {
                anchors.centerIn: parent
                text: root.initial
                textFormat: Text.PlainText
                color: Qt.rgba(0, 0, 0, 0.85)
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(32)
                font.weight: 800
            }
        }
        Item { width: 1; height: 10 }
        Text {
            width: parent.width
            text: root.name
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(12.5)
            font.weight: 600
            font.letterSpacing: -0.2
        }
        Item { width: 1; height: 2 }
        Text {
            width: parent.width
            text: root.role
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: "#666666"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(10.5)
        }
    }
    TapHandler {
        id: tap

        onTapped: root.tapped()
    }
}
