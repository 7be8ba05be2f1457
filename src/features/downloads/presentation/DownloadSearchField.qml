import QtQuick
import QtQuick.Controls
import Nivra

// The search field that widens out of the tab bar: a 42 px button that opens into a 288 px
// field; the text input appears once the widening is done.
Item {
    id: root

    property bool open: false
    property string query: ""
    property bool inputShown: false

    signal toggled()
    signal edited(string text)

    width: root.open ? 288 : 42
    height: 42

    Behavior on width { NumberAnimation { duration: 380; easing.type: Easing.OutCubic } }

    onOpenChanged: {
        if (root.open) {
            revealTimer.restart();
        } else {
            revealTimer.stop();
            root.inputShown = false;
            input.focus = false;
        }
    }
    onQueryChanged: {
        if (input.text !== root.query)
            input.text = root.query;
    }

    Timer {
        id: revealTimer

        interval: 320
        onTriggered: {
            if (!root.open)
                return;
            root.inputShown = true;
            input.forceActiveFocus();
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: root.open ? "#1F1F1F" : "#161616"
        border.color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 1
    }

    Item {
        id: button

        objectName: "downloadsSearchButton"
        anchors.right: parent.right
        width: 42
        height: 42

        DownloadMagnifier {
            anchors.centerIn: parent
            width: 21
            height: 21
            visible: !root.open
        }
        KitIcon {
            anchors.centerIn: parent
            visible: root.open
            glyph: 0xE579
            size: 16
            color: "#A78BFA"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggled()
        }
    }

    TextField {
        id: input

        objectName: "downloadsSearchInput"
        anchors.right: button.left
        anchors.left: clear.visible ? clear.right : parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        visible: root.inputShown
        placeholderText: "جستجو در دانلودها..."
        placeholderTextColor: "#777777"
        color: "white"
        font.family: Theme.persianFamily
        font.pixelSize: 14
        horizontalAlignment: TextInput.AlignRight
        background: null
        cursorDelegate: Rectangle {
            width: 2
            color: "#A78BFA"
        }
        onTextEdited: root.edited(input.text)
    }

    Item {
        id: clear

        objectName: "downloadsSearchClear"
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        visible: root.inputShown && root.query.length > 0

        KitIcon {
            anchors.centerIn: parent
            glyph: 0xE579
            size: 12
            color: "#888888"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                input.text = "";
                root.edited("");
            }
        }
    }
}
