pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The facts card: equal columns (age, birth date, works, then nationality and gender when
// given) with thin dividers between neighbours. First column on the right.
Rectangle {
    id: root

    // Drawn physically, right to left by hand.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    property var columns: []

    height: 112
    radius: 22
    color: Qt.rgba(0, 0, 0, 0.45)
    border.color: Qt.rgba(1, 1, 1, 0.06)

    Row {
        objectName: "actorStats"
        anchors.fill: parent
        anchors.margins: 10
        layoutDirection: Qt.RightToLeft

        Repeater {
            model: root.columns

            delegate: Item {
                id: column

                required property var modelData
                required property int index

                width: (root.width - 20) / Math.max(1, root.columns.length)
                height: parent.height

                Rectangle {
                    objectName: "statDivider"
                    visible: column.index > 0
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 38
                    color: Qt.rgba(1, 1, 1, 0.1)
                }
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 12
                    spacing: 5

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 30
                        height: 30
                        radius: 9
                        color: Qt.rgba(0.55, 0.36, 0.96, 0.16)

                        KitIcon {
                            anchors.centerIn: parent
                            glyph: column.modelData.glyph
                            size: 15
                            color: Theme.primary
                        }
                    }
                    Text {
                        objectName: "statValue"
                        width: parent.width
                        text: column.modelData.value
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        font.weight: 700
                    }
                    Text {
                        width: parent.width
                        text: column.modelData.label
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "#8A8A95"
                        font.family: Theme.persianFamily
                        font.pixelSize: 11
                    }
                }
            }
        }
    }
}
