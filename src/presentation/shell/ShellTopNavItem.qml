import QtQuick
import Nivra

// One item of the desktop bar: icon and label; the selected item grows a little and takes the
// violet fill, an unselected one lights up under the mouse.
Item {
    id: item

    property int tab: 0
    property string label: ""
    property int glyph: 0
    property string asset: ""
    property bool selected: false
    readonly property bool hovered: hover.hovered

    signal chosen(int tab)

    implicitWidth: content.implicitWidth + 32
    implicitHeight: 40
    scale: item.selected ? 1.055 : 1

    Behavior on scale { NumberAnimation { duration: 280; easing.type: Easing.OutBack } }

    GradientBox {
        anchors.fill: parent
        visible: item.selected
        radius: 14
        colors: [Theme.accentLight, Theme.accent, Theme.accentDeep]
        stops: [0, 0.45, 1]
        start: Qt.point(-1, -1)
        end: Qt.point(1, 1)
    }
    Rectangle {
        anchors.fill: parent
        visible: !item.selected && item.hovered
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.06)
    }
    Row {
        id: content

        anchors.centerIn: parent
        spacing: 7

        ShellNavIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: item.glyph
            asset: item.asset
            size: 18
            color: item.selected ? "black" : (item.hovered ? Theme.primary : Theme.textSecondary)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.label
            textFormat: Text.PlainText
            font.family: Theme.persianFamily
            font.pixelSize: 13
            font.weight: item.selected ? 800 : 500
            color: item.selected ? "black" : (item.hovered ? Theme.textPrimary : Theme.textSecondary)
        }
    }
    HoverHandler {
        id: hover
    }
    // Taken for itself on press, so that the press does not also reach what lies under the bar.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: item.chosen(item.tab)
    }
}
