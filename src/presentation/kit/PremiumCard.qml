import QtQuick
import Nivra

// A rounded dark card around its content, with a hairline edge and a soft shadow.
Item {
    id: root

    default property alias content: inner.data
    property real padding: 20
    property real cornerRadius: 28
    property color surface: Theme.card

    implicitWidth: inner.childrenRect.width + 2 * root.padding
    implicitHeight: inner.childrenRect.height + 2 * root.padding

    KitShadow {
        target: box
        radius: root.cornerRadius
        blur: 24
        offsetY: 8
        color: Qt.rgba(0, 0, 0, 0.4)
    }
    Rectangle {
        id: box

        objectName: "premiumCardBox"
        anchors.fill: parent
        radius: root.cornerRadius
        color: root.surface
        border.width: 0.6
        border.color: Theme.border
    }
    Item {
        id: inner

        anchors.fill: parent
        anchors.margins: root.padding
    }
}
