import QtQuick
import Nivra

// The directory's search pill: the violet search glyph, the field, and a clear glyph while
// the field holds text. Every change is reported at once.
Rectangle {
    id: root

    // Drawn physically, right to left by hand.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    readonly property alias text: field.text

    signal edited(string text)

    width: 340
    height: 46
    radius: 23
    color: "#16161B"
    border.color: Qt.rgba(1, 1, 1, 0.08)

    TapHandler {
        onTapped: field.forceActiveFocus()
    }

    KitIcon {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        glyph: 61461
        size: 17
        color: Theme.primary
    }
    TextInput {
        id: field

        objectName: "actorSearchInput"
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
        font.pixelSize: 14
        onTextEdited: root.edited(field.text)

        Text {
            anchors.fill: parent
            visible: field.text.length === 0
            text: "جستجوی بازیگر…"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: "#6A6A75"
            font: field.font
        }
    }
    KitIcon {
        objectName: "actorSearchClear"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: field.text.length > 0
        glyph: 58745
        size: 15
        color: "#B0B0B0"

        TapHandler {
            onTapped: {
                field.text = "";
                root.edited("");
            }
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
