pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The row of related titles at the bottom of the title page; nothing when there are none.
Item {
    id: root

    property TitlePageState pageState
    property real padding: 28
    readonly property int count: root.pageState ? root.pageState.related.count : 0

    implicitHeight: root.count > 0 ? 42 + header.height + 14 + 261 + 8 : 0
    height: implicitHeight
    visible: root.count > 0

    Row {
        id: header

        anchors.right: parent.right
        anchors.rightMargin: root.padding
        y: 42
        layoutDirection: Qt.RightToLeft
        spacing: 6

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: 0xE8F6
            size: 18
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "فیلم و سریال‌های مرتبط"
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(18)
            font.weight: 700
            font.letterSpacing: -0.3
        }
    }
    ListView {
        objectName: "relatedRow"
        anchors.left: parent.left
        anchors.right: parent.right
        y: header.y + header.height + 14
        height: 261
        orientation: ListView.Horizontal
        RowScroll.enabled: true
        layoutDirection: Qt.RightToLeft
        spacing: 18
        rightMargin: root.padding
        leftMargin: 298 + root.padding
        clip: false
        model: root.pageState ? root.pageState.related : null

        delegate: PosterCard {
            id: card

            required movie
            required property int index

            objectName: "relatedCard" + index
            cardWidth: 150
            cardHeight: 225
            showBadge: false
            expandOnHover: true
            liftOnHover: true
            onTapped: root.pageState.openRelated(card.index)
        }
    }
}
