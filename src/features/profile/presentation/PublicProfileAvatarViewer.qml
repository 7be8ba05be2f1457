import QtQuick
import Nivra

// The full-screen avatar viewer over the public profile: the picture fitted in the window,
// panned by dragging and zoomed by the wheel or a pinch, growing out of the header's avatar
// and shrinking back into it on close (the close button, Escape or the mouse back button).
Item {
    id: root

    // The header's avatar, where the picture starts and ends.
    property Item sourceItem: null
    property string url: ""
    property bool shown: false
    // 0: at the avatar, 1: filling the window.
    property real grow: 0

    objectName: "publicProfileAvatarViewer"
    visible: root.grow > 0 || root.shown
    focus: root.shown
    Keys.onEscapePressed: root.hide()

    function show(address) {
        root.url = address;
        picture.scale = 1;
        picture.x = 0;
        picture.y = 0;
        root.shown = true;
        root.forceActiveFocus();
    }
    function hide() {
        root.shown = false;
    }

    Behavior on grow { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    onShownChanged: root.grow = root.shown ? 1 : 0

    readonly property RootNavEntry navEntry: RootNavEntry {
        active: root.shown
        onPopRequested: root.hide()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: root.grow
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.shown
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => {
            picture.scale = Math.max(1, Math.min(5, picture.scale * (wheel.angleDelta.y > 0 ? 1.15 : 1 / 1.15)));
        }
    }

    // The picture's frame: from the avatar's place to the whole window.
    Item {
        id: frame

        readonly property rect from: root.sourceItem && root.visible
                                     ? root.sourceItem.mapToItem(root, 0, 0, root.sourceItem.width, root.sourceItem.height)
                                     : Qt.rect(root.width / 2, root.height / 2, 0, 0)

        x: frame.from.x * (1 - root.grow)
        y: frame.from.y * (1 - root.grow)
        width: frame.from.width + (root.width - frame.from.width) * root.grow
        height: frame.from.height + (root.height - frame.from.height) * root.grow
        clip: true

        KitImage {
            id: picture

            objectName: "publicProfileAvatarImage"
            width: frame.width
            height: frame.height
            url: root.url
            decodeWidth: 1600
            fillMode: Image.PreserveAspectFit

            DragHandler {
                enabled: picture.scale > 1
            }
            PinchHandler {
                minimumScale: 1
                maximumScale: 5
            }
        }
        KitIcon {
            anchors.centerIn: parent
            visible: picture.status === Image.Error
            glyph: 62377
            size: 48
            color: Theme.textMuted
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: 72 + 60
        opacity: root.grow
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.6) }
            GradientStop { position: 1; color: "transparent" }
        }

        Rectangle {
            objectName: "publicProfileAvatarClose"
            anchors.right: parent.right
            anchors.rightMargin: 20
            y: 72
            width: 44
            height: 44
            radius: 22
            color: Qt.rgba(1, 1, 1, 0.12)

            KitIcon {
                anchors.centerIn: parent
                glyph: 57487
                size: 18
                color: "white"
            }
            TapHandler {
                enabled: root.shown
                onTapped: root.hide()
            }
        }
    }
}
