pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Nivra

// A dark rounded card of rows (GroupedRow, or any item with a `dividerAbove` flag), one under
// the other, with one hairline between two shown rows: the settings groups and the profile
// form's groups. The card clips its rows (and their ripples) to its rounded corners.
Item {
    id: root

    default property alias rows: column.data

    function relink() {
        let first = true;
        for (let i = 0; i < column.children.length; ++i) {
            const row = column.children[i];
            if (row.dividerAbove === undefined)
                continue;
            row.dividerAbove = row.visible && !first;
            if (row.visible)
                first = false;
        }
    }

    implicitHeight: column.implicitHeight
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        color: "#101010"
    }
    Item {
        // The rounded mask needs shader effects; the software renderer (offscreen tools) has
        // none and clips to the plain box instead.
        readonly property bool masked: GraphicsInfo.api !== GraphicsInfo.Software
                                       && GraphicsInfo.api !== GraphicsInfo.Unknown

        anchors.fill: parent
        clip: !masked
        layer.enabled: masked
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: root.width
                height: root.height
                radius: Theme.cardRadius
            }
        }

        Column {
            id: column

            width: parent.width
            onChildrenChanged: root.relink()
            onPositioningComplete: root.relink()
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        color: "transparent"
        border.width: 0.5
        border.color: Theme.hairline
    }
}
