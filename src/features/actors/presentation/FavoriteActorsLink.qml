import QtQuick
import Nivra

// The way from the directory to the people the user marked: a frosted pill with the heart and
// the favourites screen's own name; on a narrow bar only the heart, so the centred title keeps
// its room.
Item {
    id: root

    property bool compact: false
    property Item backdrop: null
    readonly property string label: "عوامل مورد علاقه"

    signal tapped()

    objectName: "favoriteActorsButton"
    width: root.compact ? 40 : labelText.implicitWidth + 40 + 14
    height: 40
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.onPressAction: root.tapped()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: hover.hovered ? "#3A3A46" : "#B31E1E26"
        border.color: "#26FFFFFF"
        border.width: 1
        Behavior on color { ColorAnimation { duration: 160 } }
    }
    // Right to left: the heart leads on the right, the label follows to its left.
    KitIcon {
        id: heart

        anchors.right: parent.right
        anchors.rightMargin: 11
        anchors.verticalCenter: parent.verticalCenter
        glyph: 59809
        solid: true
        size: 17
        color: Theme.primary
    }
    Text {
        id: labelText

        anchors.right: heart.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.compact
        text: root.label
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font.family: Theme.persianFamily
        font.pixelSize: 13
        font.weight: 700
    }
    // A mouse area, not a tap handler: it takes the press for itself, so nothing beneath the
    // bar (the shell's own header on a narrow window) sees the same click.
    MouseArea {
        id: hover

        readonly property bool hovered: hover.containsMouse

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
