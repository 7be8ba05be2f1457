pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Nivra

// The subtitle over the video: centred in a band 80 px from the sides, its bottom the user's
// offset above the video's bottom (40 px higher while the controls show).
Item {
    id: root

    required property SubtitleState subtitles
    property bool controlsVisible: false
    // The video under the box: with the background on, the box frosts what it covers (the
    // scene graph's blur; the software renderer has none and shows the plain box).
    property Item videoItem: null

    property real bottomDistance: root.subtitles.bottomOffset + (root.controlsVisible ? 40 : 0)
    Behavior on bottomDistance {
        NumberAnimation {
            duration: 160
            easing.type: Easing.OutCubic
        }
    }

    // Made only where shader effects draw: under the software scene graph nothing of the blur is
    // built, since its shader builder opens an OpenGL context of its own. Made here, not by a
    // Loader: this Qt's Loader makes its item in a context of its own, where a component of this
    // file cannot be instantiated, and the frost was never built.
    Item {
        id: frostHost

        readonly property bool wanted: box.visible && root.subtitles.bgEnabled && root.videoItem !== null
                                       && GraphicsInfo.api !== GraphicsInfo.Software
        property Item frost: null

        function sync() {
            if (frostHost.wanted && !frostHost.frost) {
                frostHost.frost = frostComponent.createObject(frostHost);
            } else if (!frostHost.wanted && frostHost.frost) {
                frostHost.frost.destroy();
                frostHost.frost = null;
            }
        }

        objectName: "subtitleFrost"
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        visible: frostHost.wanted

        onWantedChanged: frostHost.sync()
        Component.onCompleted: frostHost.sync()
    }
    Component {
        id: frostComponent

        Item {
            id: frost

            anchors.fill: parent

            ShaderEffectSource {
                id: behind

                anchors.fill: parent
                visible: false
                sourceItem: root.videoItem
                sourceRect: root.videoItem ? Qt.rect(box.x + root.x - root.videoItem.x, box.y + root.y - root.videoItem.y,
                                                     box.width, box.height)
                                           : Qt.rect(0, 0, 0, 0)
                live: true
            }

            GaussianBlur {
                id: blurred

                anchors.fill: parent
                visible: false
                source: behind
                // Sigma 5 at full background opacity, 16 with none.
                deviation: (1 - root.subtitles.bgOpacity) * 11 + 5
                radius: Math.ceil(2.5 * ((1 - root.subtitles.bgOpacity) * 11 + 5))
                samples: 2 * Math.ceil(2.5 * ((1 - root.subtitles.bgOpacity) * 11 + 5)) + 1
            }

            Rectangle {
                id: roundedShape

                anchors.fill: parent
                visible: false
                radius: 20
            }

            // Cut to the box's rounded outline.
            OpacityMask {
                anchors.fill: parent
                source: blurred
                maskSource: roundedShape
            }
        }
    }

    SubtitleBox {
        id: box

        objectName: "subtitleBox"
        subtitles: root.subtitles
        visible: root.subtitles.showing
        text: root.subtitles.text
        maxWidth: root.width - 160
        width: implicitWidth
        height: implicitHeight
        x: (root.width - width) / 2
        y: root.height - root.bottomDistance - height
    }
}
