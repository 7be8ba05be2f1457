import QtQuick
import Nivra

// The title search of the reel screens: the search glyph, the field, and a clear glyph while
// the field has focus or holds text. Each edit is reported; the clear glyph empties the field,
// reports the empty text and gives up the focus.
Rectangle {
    id: root

    property string text: ""
    readonly property alias input: field

    signal edited(string text)
    signal cleared()

    function dropFocus() {
        field.focus = false;
    }

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    height: 50
    radius: 16
    color: "#16161B"
    border.color: field.activeFocus ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.6) : Qt.rgba(1, 1, 1, 0.08)

    onTextChanged: {
        if (field.text !== root.text)
            field.text = root.text;
    }

    TapHandler {
        onTapped: field.forceActiveFocus()
    }
    KitIcon {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        glyphName: "search"
        size: 17
        color: "#9A9AA0"
    }
    TextInput {
        id: field

        objectName: "reelTitleSearchInput"
        anchors.right: parent.right
        anchors.rightMargin: 44
        anchors.left: parent.left
        anchors.leftMargin: 40
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: TextInput.AlignRight
        color: "white"
        clip: true
        selectByMouse: true
        font.family: Theme.persianFamily
        font.pixelSize: 15
        onTextEdited: root.edited(field.text)

        Text {
            anchors.fill: parent
            visible: field.text.length === 0
            text: "جستجوی فیلم یا سریال..."
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: "#6A6A75"
            font: field.font
        }
    }
    KitIcon {
        objectName: "reelTitleSearchClear"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: field.activeFocus || field.text.length > 0
        glyph: 58745
        size: 15
        color: "#B0B0B0"

        TapHandler {
            onTapped: {
                field.text = "";
                root.edited("");
                field.focus = false;
                root.cleared();
            }
        }
    }
}
