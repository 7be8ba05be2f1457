pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The sort sheet of the comments section: one row per order, the chosen one marked.
PremiumSheet {
    id: root

    property var tab

    objectName: "commentSortSheet"

    Column {
        width: parent.width
        spacing: 8

        Text {
            width: parent.width
            text: "مرتب‌سازی نظرات"
            horizontalAlignment: Text.AlignRight
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(18)
            font.weight: Font.ExtraBold
            font.letterSpacing: -0.3
            bottomPadding: 6
        }
        Repeater {
            model: root.tab ? root.tab.sortOptions : []

            Rectangle {
                id: option

                required property var modelData
                required property int index
                readonly property bool marked: root.tab && root.tab.sortIndex === option.index

                objectName: "commentSortOption_" + option.index
                width: parent.width
                height: 62
                radius: 14
                color: option.marked ? Qt.rgba(1, 1, 1, 0.10) : "#0A0A0A"
                border.width: 0.5
                border.color: option.marked ? Qt.rgba(1, 1, 1, 0.30) : "#222222"

                Rectangle {
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    radius: 9
                    color: option.marked ? "white" : "transparent"
                    border.width: option.marked ? 0 : 1.5
                    border.color: "#666666"

                    KitIcon {
                        anchors.centerIn: parent
                        visible: option.marked
                        glyph: 0xE3D7
                        size: 12
                        color: "black"
                    }
                }
                Column {
                    anchors.right: parent.right
                    anchors.rightMargin: 44
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Text {
                        anchors.right: parent.right
                        text: option.modelData.label
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(14)
                        font.weight: Font.Bold
                    }
                    Text {
                        anchors.right: parent.right
                        text: option.modelData.hint
                        color: "#666666"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(11.5)
                    }
                }
                TapHandler {
                    onTapped: {
                        root.tab.setSortIndex(option.index);
                        root.close();
                    }
                }
            }
        }
    }
}
