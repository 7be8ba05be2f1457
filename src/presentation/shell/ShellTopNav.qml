pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The desktop layout's floating bar: the five tabs in one translucent pill, centred near the
// top edge (home at the right end).
Item {
    id: bar

    property var items: []
    property int currentIndex: 0
    property real topInset: 0
    // What the pill floats over, frosted behind it where a GPU draws (see AppBarIconButton).
    property Item backdrop: null
    // Under a dialog drawn inside a screen: the pill darkens as that dialog's barrier darkens
    // the screen, and takes no tap.
    property bool dimmed: false

    signal chosen(int tab)

    implicitHeight: bar.topInset + 22 + pill.height

    Item {
        id: pill

        objectName: "topNavPill"
        y: bar.topInset + 22
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(row.implicitWidth + 16, Math.max(0, Math.min(bar.width, 760) - 48))
        height: 54

        // The bar floats over the page: a press anywhere on it, between its buttons too, stays with
        // it and never reaches the cards below.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        }

        BackdropFrost {
            anchors.fill: parent
            backdrop: bar.backdrop
            cornerRadius: 20
            deviation: 20
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: "#B8141418"
            border.width: 1
            border.color: Theme.hairline
        }
        Row {
            id: row

            anchors.centerIn: parent
            spacing: 4

            Repeater {
                model: bar.items

                ShellTopNavItem {
                    required property var modelData

                    objectName: "topNavItem" + modelData.tab
                    tab: modelData.tab
                    label: modelData.label
                    glyph: modelData.glyph
                    asset: modelData.asset
                    selected: bar.currentIndex === modelData.tab
                    onChosen: (tab) => bar.chosen(tab)
                }
            }
        }
        Rectangle {
            objectName: "topNavDim"
            anchors.fill: parent
            radius: 20
            color: Qt.rgba(0, 0, 0, 0.55)
            visible: bar.dimmed
        }
    }
    KitShadow {
        target: pill
        z: -1
        radius: 20
        blur: 24
        offsetY: 8
        color: Qt.rgba(0, 0, 0, 0.45)
    }
}
