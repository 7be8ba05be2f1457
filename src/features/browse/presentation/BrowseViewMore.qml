import QtQuick
import Nivra

// The centred view-more pill; busy, it shows a spinner and takes no taps.
Item {
    id: root

    property bool busy: false

    signal tapped()

    height: 76

    Rectangle {
        objectName: "browseViewMore"
        anchors.centerIn: parent
        width: label.implicitWidth + 60
        height: 42
        radius: 21
        color: "#1C1C1E"
        border.color: "#33A78BFA"

        Row {
            anchors.centerIn: parent
            spacing: 8
            layoutDirection: Qt.RightToLeft

            Item {
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter

                KitIcon {
                    anchors.centerIn: parent
                    visible: !root.busy
                    glyphName: "angle-down"
                    size: 13
                    color: "#C4B0FD"
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: root.busy
                    width: 14
                    height: 14
                    radius: 7
                    color: "transparent"
                    border.width: 2
                    border.color: "#A78BFA"
                    RotationAnimation on rotation { running: root.busy; from: 0; to: 360; duration: 900; loops: Animation.Infinite }

                    Rectangle { width: 5; height: 5; color: "#1C1C1E"; anchors.top: parent.top; anchors.right: parent.right }
                }
            }
            Text {
                id: label

                text: root.busy ? "در حال بارگذاری..." : "مشاهده بیشتر"
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: !root.busy
            cursorShape: Qt.PointingHandCursor
            onClicked: root.tapped()
        }
    }
}
