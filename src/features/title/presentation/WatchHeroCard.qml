import QtQuick
import QtQuick.Shapes
import Nivra

// The title card at the top of the watch page: the blurred wide image behind a dark veil, the
// poster (with the IMDb badge in the series form) and the title with its detail line.
Item {
    id: root

    property WatchScreenState watchState
    readonly property bool compact: root.width < 900
    readonly property real posterWidth: root.compact ? 150 : 300

    implicitHeight: root.posterWidth * 1.5 + 28

    Rectangle {
        id: frame

        anchors.fill: parent
        radius: 22
        color: "#141414"
        border.width: 0.6
        border.color: "#222222"
        clip: true

        // The blurred wide picture, cover fit; drawn by the item itself, so the software
        // renderer shows it as well as OpenGL.
        ContinuousGlassImage {
            objectName: "watchHeroGlass"
            anchors.fill: parent
            visible: root.watchState && root.watchState.wideUrl.length > 0
            url: root.watchState ? root.watchState.wideUrl : ""
            blurSigma: 24
            decodeWidth: 1080
            radius: 22
        }
        // The veils keep the card's corners: a rectangle's clip is square.
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: Qt.rgba(0, 0, 0, 0.24)
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: Qt.rgba(0, 0, 0, 0.55)
                }
                GradientStop {
                    position: 0.55
                    color: Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.38)
                }
                GradientStop {
                    position: 1
                    color: Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.86)
                }
            }
        }
        // A faint violet light from the top centre, 0.9 of the shorter side in radius.
        Shape {
            id: tint

            anchors.fill: parent

            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                startX: 0
                startY: 0
                fillGradient: RadialGradient {
                    centerX: tint.width / 2
                    centerY: 0
                    centerRadius: 0.9 * Math.min(tint.width, tint.height)
                    focalX: tint.width / 2
                    focalY: 0
                    GradientStop {
                        position: 0
                        color: Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.08)
                    }
                    GradientStop {
                        position: 1
                        color: "transparent"
                    }
                }

                PathLine { x: tint.width; y: 0 }
                PathLine { x: tint.width; y: tint.height }
                PathLine { x: 0; y: tint.height }
                PathLine { x: 0; y: 0 }
            }
        }
    }
    Rectangle {
        id: poster

        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.top: parent.top
        anchors.topMargin: 14
        width: root.posterWidth
        height: root.posterWidth * 1.5
        radius: 18
        border.width: 0.5
        border.color: "#222222"
        clip: true
        gradient: Gradient {
            GradientStop {
                position: 0
                color: "#141414"
            }
            GradientStop {
                position: 1
                color: "#0A0A0A"
            }
        }

        KitImage {
            anchors.fill: parent
            url: root.watchState ? root.watchState.posterUrl : ""
            decodeWidth: 720
        }
        ImdbBadge {
            visible: root.watchState && root.watchState.isSeries
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 10
            score: root.watchState ? root.watchState.imdbText : ""
        }
    }
    Column {
        anchors.right: poster.left
        anchors.rightMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.top: poster.top
        spacing: 10

        Text {
            objectName: "watchTitle"
            width: parent.width
            text: root.watchState ? root.watchState.title : ""
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideLeft
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(root.compact ? 24 : 47.5)
            font.weight: Font.ExtraBold
            font.letterSpacing: -0.3
            lineHeight: 1.15
        }
        Text {
            objectName: "watchDetails"
            width: parent.width
            text: root.watchState ? root.watchState.detailText : ""
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            color: "#B0B0B0"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(root.compact ? 15 : 30)
            font.weight: Font.DemiBold
        }
        ImdbBadge {
            anchors.right: parent.right
            visible: root.watchState && !root.watchState.isSeries && root.watchState.imdbText.length > 0
            score: root.watchState ? root.watchState.imdbText : ""
        }
    }
}
