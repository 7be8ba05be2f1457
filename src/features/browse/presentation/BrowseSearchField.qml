import QtQuick
import Nivra

// The app bar's search pill: 42 px round when closed, widening towards the middle of the bar
// when open; the text field shows once the pill has nearly finished opening.
Item {
    id: root

    property bool open: false
    property string text: ""
    property real openWidth: 288
    property bool fieldVisible: false

    signal toggled()
    signal edited(string text)

    width: root.open ? root.openWidth : 42
    height: 42
    // Drawn physically: the app's right-to-left mirroring would put the icon on the outer edge.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    Behavior on width { NumberAnimation { duration: 380; easing.type: Easing.OutCubic } }

    onOpenChanged: {
        reveal.stop();
        if (root.open)
            reveal.start();
        else
            root.fieldVisible = false;
    }

    Timer {
        id: reveal

        interval: 320
        onTriggered: {
            if (root.open) {
                root.fieldVisible = true;
                input.forceActiveFocus();
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 21
        color: root.open ? "#2A2A2E" : "#1C1C1E"
        border.color: "#14FFFFFF"
    }

    // The icon sits at the side facing the middle of the bar (the right in this layout).
    Item {
        id: icon

        objectName: "browseSearchToggle"
        anchors.right: parent.right
        width: 42
        height: 42

        KitIcon {
            anchors.centerIn: parent
            glyph: root.open ? 58745 : 61461
            size: 17
            color: root.open ? "white" : "#8E8E93"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggled()
        }
    }

    TextInput {
        id: input

        objectName: "browseSearchInput"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: icon.left
        anchors.verticalCenter: parent.verticalCenter
        visible: root.open && root.fieldVisible
        text: root.text
        color: "white"
        clip: true
        font.family: Theme.persianFamily
        font.pixelSize: 14
        horizontalAlignment: TextInput.AlignRight
        onTextEdited: root.edited(input.text)

        Text {
            anchors.fill: parent
            visible: input.text.length === 0
            text: "جستجو در کلِ این دسته..."
            color: "#6E6E73"
            font: input.font
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
