import QtQuick
import QtQuick.Controls
import Nivra

// The search pill: the leading glyph, the one-line field and, while it holds text, the clear
// glyph. A tap anywhere on the pill focuses the field.
Item {
    id: root

    property real sideInset: 28
    readonly property alias field: input
    readonly property string text: input.text

    signal edited(string text)
    signal submitted()

    function setText(value: string) {
        input.text = value;
    }

    implicitHeight: 66

    Rectangle {
        id: pill

        objectName: "searchPill"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        width: Math.min(720, Math.max(0, root.width - 2 * root.sideInset))
        height: 54
        radius: 28
        color: "#1F1F26"
        border.color: Qt.rgba(1, 1, 1, 0.12)
        border.width: 1

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: input.forceActiveFocus()
        }

        KitIcon {
            id: lead

            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            glyph: 61461
            size: 20
            color: "#A78BFA"
        }

        TextField {
            id: input

            objectName: "searchField"
            anchors.right: lead.left
            anchors.rightMargin: 12
            anchors.left: clear.visible ? clear.right : parent.left
            anchors.leftMargin: clear.visible ? 0 : 18
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: "جستجوی فیلم یا سریال..."
            placeholderTextColor: "#8A8A8A"
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 15
            horizontalAlignment: TextInput.AlignRight
            background: null
            inputMethodHints: Qt.ImhNoPredictiveText
            cursorDelegate: Rectangle {
                width: 2
                color: "#A78BFA"
            }
            onTextEdited: root.edited(input.text)
            onAccepted: root.submitted()
        }

        Item {
            id: clear

            objectName: "searchClear"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 18 + 18
            height: 36
            visible: input.text.length > 0

            KitIcon {
                anchors.centerIn: parent
                glyph: 58745
                size: 18
                color: "#8A8A8A"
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
    KitShadow {
        target: pill
        radius: 28
        offsetY: 6
        blur: 18
        color: Qt.rgba(0, 0, 0, 0.45)
    }
}
