pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The activities tab: eight tiles in two columns, the first at the top right.
Item {
    id: root

    property ProfileScreenState profile
    property real margin: 20

    // Tile 3 opens the title request sheet, which the screen owns.
    signal requestTapped()

    readonly property var tiles: [
        { label: "عوامل مورد علاقه", glyph: 0xF3E3 },
        { label: "ذخیره‌شده‌ها", glyph: 0xE239 },
        { label: "پلی‌لیست‌ها", glyph: 0xE837 },
        { label: "درخواست فیلم", glyph: 0xE7D3 },
        { label: "مدیریت ریلزها", glyph: 0xF42B },
        { label: "پروفایل عمومی", glyph: 0xF3A9 },
        { label: "کامنت‌ها", glyph: 0xE4E5 },
        { label: "ریلزهای ذخیره‌شده", glyph: 0xE239 }
    ]
    readonly property real tileWidth: (width - 2 * margin - 10) / 2

    implicitHeight: 16 + grid.height

    Grid {
        id: grid

        x: root.margin
        y: 16
        width: root.width - 2 * root.margin
        columns: 2
        spacing: 10
        layoutDirection: Qt.RightToLeft

        Repeater {
            model: root.tiles

            delegate: HoverLift {
                id: tile

                required property var modelData
                required property int index

                objectName: "activityTile" + tile.index
                width: root.tileWidth
                height: 60

                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: area.containsMouse ? "#1A1A1A" : "#141414"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.06)

                    KitIcon {
                        id: glyph

                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: tile.modelData.glyph
                        size: 20
                        color: Theme.accent
                    }
                    Text {
                        anchors.right: glyph.left
                        anchors.rightMargin: 12
                        anchors.left: chevron.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: tile.modelData.label
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    KitIcon {
                        id: chevron

                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        glyphName: "angle-left"
                        size: 13
                        color: Theme.textMuted
                    }
                    MouseArea {
                        id: area

                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            if (tile.index === 3)
                                root.requestTapped();
                            else
                                root.profile.openActivity(tile.index);
                        }
                    }
                }
            }
        }
    }
}
