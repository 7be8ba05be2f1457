pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// A row of poster card placeholders, inset 14 px; cards beyond its edge are cut off.
Item {
    id: root

    property int count: 5
    property real cardWidth: 140
    property real cardHeight: 210

    implicitHeight: root.cardHeight + 36
    height: implicitHeight
    clip: true

    Row {
        objectName: "skeletonRowCards"
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 0

        Repeater {
            model: root.count

            SkeletonPosterCard {
                cardWidth: root.cardWidth
                cardHeight: root.cardHeight
            }
        }
    }
}
