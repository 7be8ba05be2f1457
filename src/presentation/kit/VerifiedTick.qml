import QtQuick
import Nivra

// The verified seal beside a user name (4 px of space on its right).
Item {
    id: root

    property real size: 14

    implicitWidth: root.size + 4
    implicitHeight: root.size
    LayoutMirroring.enabled: false

    KitIcon {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        glyphName: "badge-check"
        solid: true
        size: root.size
        color: Theme.accent
    }
}
