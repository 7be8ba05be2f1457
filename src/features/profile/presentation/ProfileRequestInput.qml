import QtQuick
import QtQuick.Controls
import Nivra

// A field of the title request form: a rounded dark box with the text centred, the hint in
// grey and a violet outline while it has the focus. With `lines` above one it wraps, showing
// that many lines; `numeric` asks for a number keyboard but still takes any text.
Rectangle {
    id: root

    property string hint: ""
    property bool numeric: false
    property int lines: 1
    property string text: ""
    readonly property bool focused: single.activeFocus || multi.activeFocus
    readonly property Item editor: root.lines > 1 ? multi : single

    signal edited(string text)

    implicitHeight: root.lines > 1 ? root.lines * 22 + 20 : 48
    radius: 14
    color: "#0A0A0A"
    border.width: root.focused ? 1.2 : 0
    border.color: Theme.accent

    TextField {
        id: single

        objectName: root.objectName + "Field"
        visible: root.lines <= 1
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        text: root.text
        placeholderText: root.hint
        placeholderTextColor: Theme.textMuted
        color: "white"
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        inputMethodHints: root.numeric ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
        selectByMouse: true
        font.family: Theme.persianFamily
        font.pixelSize: 14
        background: null
        onTextEdited: root.edited(single.text)
    }
    // Lines past the box scroll inside it, following the cursor.
    Flickable {
        visible: root.lines > 1
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        contentWidth: width
        boundsBehavior: Flickable.StopAtBounds

        TextArea.flickable: TextArea {
            id: multi

            objectName: root.objectName + "Area"
            text: root.text
            placeholderText: root.hint
            placeholderTextColor: Theme.textMuted
            color: "white"
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            selectByMouse: true
            font.family: Theme.persianFamily
            font.pixelSize: 14
            background: null
            onTextChanged: {
                if (multi.text !== root.text)
                    root.edited(multi.text);
            }
        }
    }
}
