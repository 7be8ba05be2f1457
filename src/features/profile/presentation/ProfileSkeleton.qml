pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The first load of the profile: shimmering placeholders of the header, the counts, the
// boxes, the tab bar and a grid. It does not scroll.
SkeletonBase {
    id: root

    property real topInset: 0
    property real margin: 20
    property real pageWidth: 400

    readonly property real inner: pageWidth - 2 * margin

    Column {
        x: root.margin
        width: root.inner
        spacing: 14

        Item {
            width: 1
            height: root.topInset + 68 - 14
        }
        Item {
            width: parent.width
            height: 38

            Row {
                anchors.right: parent.right
                spacing: 8

                SkeletonCircle { diameter: 38 }
                SkeletonCircle { diameter: 38 }
            }
            SkeletonBox {
                anchors.left: parent.left
                width: 70
                height: 32
                boxRadius: 16
            }
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            SkeletonCircle {
                anchors.horizontalCenter: parent.horizontalCenter
                diameter: 110
            }
            SkeletonBox {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 140
                height: 24
                boxRadius: 8
            }
            SkeletonBox {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 12
                boxRadius: 6
            }
        }
        Row {
            spacing: 10

            Repeater {
                model: 4

                SkeletonBox {
                    width: (root.inner - 30) / 4
                    height: 60
                    boxRadius: 16
                }
            }
        }
        Repeater {
            model: [50, 110, 42]

            SkeletonBox {
                required property int modelData

                width: root.inner
                height: modelData
                boxRadius: 16
            }
        }
        Grid {
            columns: 3
            spacing: 10

            Repeater {
                model: 9

                SkeletonBox {
                    width: (root.inner - 20) / 3
                    height: width
                    boxRadius: 16
                }
            }
        }
    }
}
