pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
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

        Item {
            anchors.fill: parent
            visible: bar.backdrop !== null && !RenderProfile.softwareRendering
            layer.enabled: visible
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: pill.width
                    height: pill.height
                    radius: 20
                }
            }

            ShaderEffectSource {
                id: behind

                anchors.fill: parent
                visible: false
                sourceItem: bar.backdrop
                sourceRect: {
                    if (!bar.backdrop)
                        return Qt.rect(0, 0, 0, 0);
                    const p = pill.mapToItem(bar.backdrop, 0, 0);
                    return Qt.rect(p.x, p.y, pill.width, pill.height);
                }
            }
            GaussianBlur {
                anchors.fill: parent
                source: behind
                radius: 40
                samples: 81
                deviation: 20
            }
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
