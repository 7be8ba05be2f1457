import QtQuick
import Nivra

// A centred state of a list screen: a glyph, a line, an optional second line and an optional
// retry pill.
Item {
    id: root

    property int glyph: 0
    property string glyphName: ""
    property bool solidGlyph: false
    property string text: ""
    property string subText: ""
    property bool retry: false

    signal retryTapped()

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        spacing: 10

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: root.glyph
            glyphName: root.glyphName
            solid: root.solidGlyph
            size: 46
            color: "#6E6E73"
        }
        Text {
            objectName: "browseStateText"
            width: parent.width
            text: root.text
            color: "#D1D1D6"
            font.family: Theme.persianFamily
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            width: parent.width
            visible: root.subText.length > 0
            text: root.subText
            color: "#8E8E93"
            font.family: Theme.persianFamily
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            objectName: "browseRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.retry
            width: 120
            height: 38
            radius: 19
            color: "#A78BFA"

            Text {
                anchors.centerIn: parent
                text: "تلاش مجدد"
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.retryTapped()
            }
        }
    }
}
