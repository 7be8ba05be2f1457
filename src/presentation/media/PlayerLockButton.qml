import QtQuick
import Nivra

// The player's lock: a 38 px circle that pops once on each change of the lock (morph) and
// shrinks briefly under a tap.
Item {
    id: root

    property bool locked: false
    property real tapScale: 1

    signal tapped()

    width: 38
    height: 38

    onLockedChanged: morphAnim.restart()

    SequentialAnimation {
        id: morphAnim

        NumberAnimation { target: face; property: "scale"; from: 1; to: 1.18; duration: 99; easing.type: Easing.OutCubic }
        NumberAnimation { target: face; property: "scale"; from: 1.18; to: 1; duration: 121; easing.type: Easing.InOutCubic }
    }
    SequentialAnimation {
        id: tapAnim

        NumberAnimation { target: root; property: "tapScale"; from: 1; to: 0.85; duration: 60; easing.type: Easing.InOutQuad }
        NumberAnimation { target: root; property: "tapScale"; from: 0.85; to: 1; duration: 60; easing.type: Easing.OutBack }
    }

    Item {
        anchors.fill: parent
        scale: root.tapScale

        Rectangle {
            id: face

            anchors.fill: parent
            radius: 19
            color: Qt.rgba(0, 0, 0, 0.5)
            border.width: 0.5
            border.color: root.locked ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.6) : Qt.rgba(1, 1, 1, 0.12)

            KitIcon {
                anchors.centerIn: parent
                glyphName: root.locked ? "lock" : "unlock"
                size: 20
                color: root.locked ? Theme.accent : Theme.textPrimary
                Behavior on color {
                    ColorAnimation { duration: 160 }
                }
            }
        }
    }
    TapHandler {
        onTapped: {
            tapAnim.restart();
            root.tapped();
        }
    }
}
