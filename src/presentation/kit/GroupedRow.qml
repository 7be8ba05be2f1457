import QtQuick
import Nivra

// One row of a grouped card, read from the right: the icon tile, the title (with an optional
// grey subtitle under it) taking the free width, an optional grey value, an optional count pill
// and the chevron. The whole row takes taps.
Item {
    id: root

    property int glyph: 0
    // Two colours, top-right to bottom-left.
    property var tileColors: [Theme.accent, Theme.accentDeep]
    property string title: ""
    property string subtitle: ""
    // The settings rows keep the compact tile; the profile form's action rows a larger one.
    property int tileSize: 29
    property color titleColor: Theme.primary
    property string value: ""
    property int count: 0
    property bool chevron: true
    // Set by the group: a hairline above this row.
    property bool dividerAbove: false

    signal tapped()

    width: parent ? parent.width : 320
    implicitHeight: root.subtitle.length > 0 ? 64 : 56
    height: implicitHeight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        id: ink

        property real cx: 0
        property real cy: 0

        x: cx - width / 2
        y: cy - height / 2
        width: 0
        height: width
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.08)
        opacity: 0
    }
    NumberAnimation {
        id: rippleIn

        target: ink
        property: "width"
        from: 0
        to: root.width * 2.2
        duration: 420
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: rippleOut

        target: ink
        property: "opacity"
        to: 0
        duration: 260
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.03)
        visible: hover.hovered
    }

    GroupedDivider {
        objectName: "groupedRowDivider"
        // Starts beside the icon tiles.
        indent: line.anchors.rightMargin + root.tileSize + line.spacing - 1
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: root.dividerAbove
    }

    Row {
        id: line

        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        layoutDirection: Qt.RightToLeft
        spacing: 12

        GradientBox {
            objectName: "groupedRowTile"
            anchors.verticalCenter: parent.verticalCenter
            width: root.tileSize
            height: root.tileSize
            radius: 12
            colors: root.tileColors
            start: Qt.point(1, -1)
            end: Qt.point(-1, 1)

            KitIcon {
                anchors.centerIn: parent
                glyph: root.glyph
                size: root.tileSize >= 34 ? 18 : 16
                color: Theme.primary
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: line.width - root.tileSize - line.spacing
                   - (valueText.visible ? valueText.width + line.spacing : 0)
                   - (pill.visible ? pill.width + line.spacing : 0)
                   - (chevronIcon.visible ? chevronIcon.width + line.spacing : 0)
            spacing: 2

            Text {
                id: titleText

                objectName: "groupedRowTitle"
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideLeft
                maximumLineCount: 1
                color: root.titleColor
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(17.2)
                font.weight: Font.Medium
            }
            Text {
                objectName: "groupedRowSubtitle"
                width: parent.width
                visible: root.subtitle.length > 0
                text: root.subtitle
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideLeft
                maximumLineCount: 1
                color: Theme.groupedSecondary
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }
        }
        Text {
            id: valueText

            objectName: "groupedRowValue"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.value.length > 0
            text: root.value
            textFormat: Text.PlainText
            color: Theme.groupedSecondary
            font.family: Theme.persianFamily
            font.pixelSize: 15
        }
        Item {
            id: pill

            objectName: "groupedRowCount"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            width: Math.max(22, countText.implicitWidth + 14)
            height: 22

            VioletBox {
                anchors.fill: parent
                radius: height / 2
            }
            Text {
                id: countText

                objectName: "groupedRowCountText"
                anchors.centerIn: parent
                // In Persian digits, as every count of the app.
                text: Kit.badgeText(root.count)
                textFormat: Text.PlainText
                color: "black"
                font.family: Theme.persianFamily
                font.pixelSize: 12
                font.weight: Font.Bold
            }
        }
        KitIcon {
            id: chevronIcon

            objectName: "groupedRowChevron"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.chevron
            glyph: 57486
            size: 14
            color: Theme.groupedFaint
        }
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onPressedChanged: {
            if (pressed) {
                rippleOut.stop();
                ink.cx = point.position.x;
                ink.cy = point.position.y;
                ink.opacity = 1;
                rippleIn.restart();
            } else {
                rippleOut.restart();
            }
        }
        onTapped: root.tapped()
    }
}
