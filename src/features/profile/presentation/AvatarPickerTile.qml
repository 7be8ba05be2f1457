import QtQuick
import QtQuick.Controls
import Nivra

// A tile of the avatar picker: an icon over a label; violet when highlighted; a busy tile
// shows a spinner and ignores taps. Changes of look animate over 200 ms.
Item {
    id: root

    property int glyph: 0
    property string label: ""
    property bool highlighted: false
    property bool busy: false

    signal tapped()

    height: 110

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: root.highlighted ? Qt.rgba(0.655, 0.545, 0.98, 0.08) : "#1C1C1E"
        border.width: 1
        border.color: root.highlighted ? Qt.rgba(0.655, 0.545, 0.98, 0.25) : Qt.rgba(1, 1, 1, 0.06)

        Behavior on color {
            ColorAnimation { duration: 200 }
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 10

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28
            height: 28

            KitIcon {
                anchors.centerIn: parent
                visible: !root.busy
                glyph: root.glyph
                size: 28
                color: root.highlighted ? "#A78BFA" : "#8E8E93"
            }
            BusyIndicator {
                objectName: root.objectName + "Busy"
                anchors.centerIn: parent
                width: 24
                height: 24
                padding: 0
                visible: root.busy
                running: visible
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            textFormat: Text.PlainText
            color: root.highlighted ? "#A78BFA" : "white"
            font.family: Theme.persianFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
    HoverHandler {
        cursorShape: root.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
    }
    // Takes every tap on the tile, a busy one's too, so none reaches the sheet's dismiss area.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: {
            if (!root.busy)
                root.tapped();
        }
    }
}
