pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The person's titles: a header with their count, then a whole (not self-scrolling) grid of
// 2:3 posters, or a short note when there are none; 100 px of room at the end.
Column {
    id: root

    // Drawn physically, right to left by hand.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    property ActorTitlesModel titles: null
    property string countText: ""
    property real windowWidth: width
    readonly property int columns: ActorLayout.gridColumns(root.windowWidth)
    readonly property real padding: Kit.contentPadding(root.windowWidth)
    readonly property real tileHeight: ActorLayout.gridTileHeight(root.windowWidth)
    readonly property real tileWidth: root.tileHeight / 1.5

    signal openMovie(int index)

    spacing: 14

    Row {
        anchors.right: parent.right
        anchors.rightMargin: root.padding
        spacing: 8
        layoutDirection: Qt.RightToLeft

        Text {
            text: "آثار"
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 18
            font.weight: 800
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: countLabel.implicitWidth + 16
            height: 22
            radius: 11
            color: Qt.rgba(0.55, 0.36, 0.96, 0.18)

            Text {
                id: countLabel

                objectName: "actorTitleCount"
                anchors.centerIn: parent
                text: root.countText
                textFormat: Text.PlainText
                color: Theme.primary
                font.family: Theme.persianFamily
                font.pixelSize: 12
                font.weight: 700
            }
        }
    }

    Item {
        width: root.width
        height: 200
        visible: !root.titles || root.titles.count === 0

        Text {
            anchors.centerIn: parent
            text: "هنوز اثری ثبت نشده"
            textFormat: Text.PlainText
            color: "#8A8A95"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
    }

    Flow {
        objectName: "actorTitlesGrid"
        x: root.padding
        width: root.width - 2 * root.padding
        visible: root.titles !== null && root.titles.count > 0
        spacing: 12
        layoutDirection: Qt.RightToLeft

        Repeater {
            model: root.titles

            delegate: Item {
                id: tile

                required property int index
                required property string title
                required property string posterUrl

                width: root.tileWidth
                height: root.tileHeight

                HoverLift {
                    anchors.fill: parent
                    liftScale: 1.025
                    lift: 0.018
                    shadowRadius: 20

                    Item {
                        anchors.fill: parent

                        PosterArt {
                            anchors.fill: parent
                            visible: !poster.ready
                        }
                        RoundedImage {
                            id: poster

                            anchors.fill: parent
                            radius: 20
                            decodeWidth: 320
                            url: tile.posterUrl
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 80
                            radius: 20
                            gradient: Gradient {
                                GradientStop { position: 0; color: "transparent" }
                                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.85) }
                            }
                        }
                        Text {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: 10
                            text: tile.title
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pixelSize: 13
                            font.weight: 700
                        }
                    }
                }
                TapHandler {
                    onTapped: root.openMovie(tile.index)
                }
            }
        }
    }

    Item { width: 1; height: 100 }
}
