import QtQuick
import QtQuick.Controls
import Nivra

// The title search of the playlist screens: the search glyph at the start, the clear glyph at
// the end while the field has the focus or holds text. `text` follows the state; edits go out
// through `edited`.
Rectangle {
    id: box

    property string text: ""
    readonly property alias field: input

    signal edited(string text)
    signal cleared()

    height: 50
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.06)
    border.width: input.activeFocus ? 1.2 : 1
    border.color: input.activeFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.08)
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    KitIcon {
        id: searchIcon

        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        glyph: 61461
        size: 16
        color: "#8A8A92"
    }
    TextField {
        id: input

        objectName: "playlistSearchField"
        anchors.right: searchIcon.left
        anchors.left: clear.visible ? clear.right : parent.left
        anchors.rightMargin: 8
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: TextInput.AlignRight
        placeholderText: "جستجوی فیلم یا سریال..."
        placeholderTextColor: "#66666E"
        color: "white"
        font.family: Theme.persianFamily
        font.pixelSize: 14
        background: Item {}
        text: box.text
        onTextEdited: box.edited(input.text)
    }
    KitIcon {
        id: clear

        objectName: "playlistSearchClear"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: input.activeFocus || box.text.length > 0
        glyph: 58745
        size: 16
        color: "#8A8A92"

        TapHandler {
            cursorShape: Qt.PointingHandCursor
            onTapped: box.cleared()
        }
    }
}
