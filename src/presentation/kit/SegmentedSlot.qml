import QtQuick
import Nivra

// One option of PremiumSegmented: a violet pill fades in behind the selected label.
Item {
    id: root

    property string label: ""
    property bool selected: false

    signal tapped()

    Item {
        anchors.fill: parent
        anchors.margins: 3
        opacity: root.selected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }

        KitShadow {
            target: pill
            radius: 11
            blur: 10
            offsetY: 2
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        VioletBox {
            id: pill

            anchors.fill: parent
            radius: 11
        }
    }
    Text {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        text: root.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        clip: true
        color: root.selected ? "black" : Theme.textPrimary
        font.family: Theme.persianFamily
        font.pixelSize: 13
        font.weight: root.selected ? 700 : 500
        font.letterSpacing: -0.2
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
