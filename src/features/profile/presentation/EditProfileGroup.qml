import QtQuick

// A dark rounded card of the profile form; its rows stack one under the other.
Item {
    id: root

    default property alias rows: column.data

    implicitHeight: column.implicitHeight
    height: implicitHeight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: "#101010"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)
    }
    Column {
        id: column

        width: root.width
    }
}
