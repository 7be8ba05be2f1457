pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// A criterion of the composer's rating (or the summary): the label, in summary mode the value
// in Persian digits, and five stars, the first at the right.
Item {
    id: root

    property string label
    property int value: 0
    property bool isSummary: false
    property string summaryText

    signal starTapped(int star, bool rightHalf)

    implicitHeight: 30

    Row {
        id: stars

        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        layoutDirection: Qt.RightToLeft

        Repeater {
            model: 5

            // The star's own `index` is set from the repeater's; declaring a required `index`
            // here would shadow it and light every star as the first.
            CommentStar {
                id: star

                required property int modelData

                index: star.modelData
                value: root.value
                interactive: !root.isSummary
                onTapped: rightHalf => root.starTapped(star.modelData, rightHalf)
            }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        layoutDirection: Qt.RightToLeft
        spacing: 6

        Text {
            text: root.label
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13)
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "ratingSummaryValue"
            visible: root.isSummary
            text: root.summaryText
            color: "#C4B0FD"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(12.5)
            font.weight: Font.ExtraBold
        }
    }
}
