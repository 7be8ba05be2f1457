pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The countdown to a series' next airing: days, hours, minutes and seconds, read left to
// right whatever the page's direction.
Rectangle {
    id: root

    property TitlePageState pageState

    implicitHeight: column.implicitHeight + 20
    radius: 14
    color: "#141414"
    border.width: 0.5
    border.color: "#222222"

    component Unit: Column {
        id: unit

        property string value: ""
        property string label: ""

        spacing: 4

        Rectangle {
            width: 52
            height: 48
            radius: 12
            border.width: 1
            border.color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.35)
            gradient: Gradient {
                GradientStop { position: 0; color: "#1E1E1E" }
                GradientStop { position: 1; color: "#2A2A2A" }
            }

            Text {
                anchors.centerIn: parent
                text: unit.value
                color: "#A78BFA"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(20)
                font.weight: 900
                lineHeight: 1.0
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: unit.label
            color: "#666666"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(9)
            font.weight: 500
        }
    }
    component Separator: Item {
        width: 9
        height: 48

        Column {
            anchors.centerIn: parent
            spacing: 6

            Repeater {
                model: 2

                Rectangle {
                    width: 3
                    height: 3
                    radius: 1.5
                    color: "#666666"
                }
            }
        }
    }

    Column {
        id: column

        anchors.centerIn: parent
        spacing: 10

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE46F
                size: 14
                color: "#A78BFA"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "تا زمان پخش باقی مانده"
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(11.5)
                font.weight: 600
            }
        }
        Row {
            objectName: "countdownUnits"
            anchors.horizontalCenter: parent.horizontalCenter
            layoutDirection: Qt.LeftToRight

            Unit { objectName: "countdownDays"; value: root.pageState ? root.pageState.countdownDays : ""; label: "روز" }
            Separator {}
            Unit { objectName: "countdownHours"; value: root.pageState ? root.pageState.countdownHours : ""; label: "ساعت" }
            Separator {}
            Unit { objectName: "countdownMinutes"; value: root.pageState ? root.pageState.countdownMinutes : ""; label: "دقیقه" }
            Separator {}
            Unit { objectName: "countdownSeconds"; value: root.pageState ? root.pageState.countdownSeconds : ""; label: "ثانیه" }
        }
    }
}
