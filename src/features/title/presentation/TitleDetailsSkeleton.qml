pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The loading layout of a title page opened without its record: header, action buttons,
// three sections and a poster row, with a back button over it. Taps pass through to the page
// beneath but for the back button's.
Rectangle {
    id: root

    property bool wide: true
    property real padding: 28
    property real topInset: 0

    signal back()

    color: "#0A0A0A"

    SkeletonBase {
        width: root.width

        Column {
            width: root.width

            Item {
                width: parent.width
                height: root.wide ? 560 : root.topInset + 75 + 1.5 * Math.max(150, Math.min(260, 0.62 * root.width)) + 94

                SkeletonBox {
                    anchors.fill: parent
                    boxRadius: 0
                }
                Row {
                    visible: root.wide
                    anchors.right: parent.right
                    anchors.rightMargin: root.padding
                    y: root.topInset + 64
                    layoutDirection: Qt.RightToLeft
                    spacing: 40

                    SkeletonBox {
                        width: 260
                        height: 390
                        boxRadius: 16
                    }
                    Column {
                        y: 16
                        width: root.width - 2 * root.padding - 300
                        spacing: 10

                        SkeletonBox { width: parent.width; height: 34; boxRadius: 10 }
                        SkeletonBox { anchors.right: parent.right; width: 230; height: 15; boxRadius: 5 }
                        SkeletonBox { anchors.right: parent.right; width: 330; height: 13; boxRadius: 5 }
                        Row {
                            anchors.right: parent.right
                            layoutDirection: Qt.RightToLeft
                            spacing: 6

                            Repeater {
                                model: [72, 60, 84, 56]

                                SkeletonBox {
                                    required property int modelData

                                    width: modelData
                                    height: 26
                                    boxRadius: 13
                                }
                            }
                        }
                        SkeletonBox { width: parent.width; height: 13; boxRadius: 4 }
                        SkeletonBox { width: parent.width; height: 13; boxRadius: 4 }
                        SkeletonBox { anchors.right: parent.right; width: 280; height: 13; boxRadius: 4 }
                    }
                }
            }
            Item { width: 1; height: 24 }
            SkeletonBox {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(460, root.width - 36)
                height: 52
                boxRadius: 14
            }
            Item { width: 1; height: 24 }
            Flow {
                x: 18
                width: root.width - 36
                layoutDirection: Qt.RightToLeft
                spacing: 14

                Repeater {
                    model: 3

                    Column {
                        width: root.wide ? (root.width - 36 - 28) / 3 : root.width - 36
                        spacing: 8

                        SkeletonBox { width: parent.width; height: 42; boxRadius: 14 }
                        SkeletonBox { width: parent.width; height: 230; boxRadius: 18 }
                    }
                }
            }
            Item { width: 1; height: 24 }
            SkeletonPosterRow {
                width: root.width
                count: 6
                cardWidth: 132
                cardHeight: 198
            }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.topInset + 8 + 40 + 10
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.6) }
            GradientStop { position: 1; color: "transparent" }
        }

        Rectangle {
            objectName: "skeletonBack"
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: root.topInset + 8
            width: 40
            height: 40
            radius: 20
            color: Qt.rgba(0, 0, 0, 0.45)

            KitIcon {
                anchors.centerIn: parent
                glyph: 0xE08F
                size: 20
                color: "white"
            }
            TapHandler {
                onTapped: root.back()
            }
        }
    }
}
