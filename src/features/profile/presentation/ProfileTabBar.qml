pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// Three equal segments, the first at the right, with a faint highlight that slides to the
// selected one.
Rectangle {
    id: root

    property int currentIndex: 1

    signal selected(int index)

    readonly property var segments: [
        { label: "ادامه تماشا", glyph: 0xE7D3 },
        { label: "فعالیت‌ها", glyph: 0xE212 },
        { label: "پلی‌لیست‌ها", glyph: 0xE837 }
    ]
    readonly property real inner: width - 8
    readonly property real segmentWidth: inner / 3

    radius: 18
    color: Qt.rgba(1, 1, 1, 0.05)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.06)

    Rectangle {
        id: highlight

        objectName: "tabHighlight"
        // Alignment 1 − index: the right end, the centre, the left end.
        readonly property real alignment: 1 - root.currentIndex
        property real shownAlignment: alignment

        y: 4
        width: root.inner / 3 - 4
        height: root.height - 8
        radius: 14
        x: 4 + (root.inner - width) * (shownAlignment + 1) / 2
        color: Qt.rgba(1, 1, 1, 0.10)

        Behavior on shownAlignment {
            NumberAnimation {
                duration: 280
                easing.type: Easing.OutCubic
            }
        }
    }

    Repeater {
        model: root.segments

        delegate: Item {
            id: segment

            required property var modelData
            required property int index
            readonly property bool isSelected: root.currentIndex === segment.index
            property color ink: segment.isSelected ? "white" : "#8A8A8A"

            objectName: "profileTab" + segment.index
            x: root.width - 4 - (segment.index + 1) * root.segmentWidth
            y: 0
            width: root.segmentWidth
            height: root.height

            Behavior on ink {
                ColorAnimation {
                    duration: 260
                    easing.type: Easing.OutCubic
                }
            }
            Component.onCompleted: {
                // The selected segment brightens from grey when the bar first shows.
                if (segment.isSelected) {
                    segment.ink = "#8A8A8A";
                    segment.ink = Qt.binding(() => segment.isSelected ? "white" : "#8A8A8A");
                }
            }

            Row {
                anchors.centerIn: parent
                layoutDirection: Qt.RightToLeft
                spacing: 6

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: segment.modelData.glyph
                    size: 16
                    color: segment.ink
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: segment.modelData.label
                    textFormat: Text.PlainText
                    color: segment.ink
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.selected(segment.index)
            }
        }
    }
}
