import QtQuick
import Nivra

// The caption of a reel: a card with its label and a field of up to three visible lines.
PremiumCard {
    id: card

    property string text: ""
    // The text field itself, for the form's keys.
    readonly property alias editor: edit

    signal edited(string text)

    padding: 18
    cornerRadius: 22

    Column {
        width: parent.width
        spacing: 10
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Text {
            width: parent.width
            text: "کپشن"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 15
            font.weight: 700
        }
        Flickable {
            id: scroller

            width: parent.width
            height: Math.max(1, Math.min(3, edit.lineCount)) * edit.font.pixelSize * 1.6 + 4
            contentWidth: width
            contentHeight: edit.contentHeight
            clip: true
            flickableDirection: Flickable.VerticalFlick

            TextEdit {
                id: edit

                objectName: "reelCaptionInput"
                width: scroller.width
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignRight
                color: "white"
                selectionColor: Theme.accent
                font.family: Theme.persianFamily
                font.pixelSize: 15
                text: card.text
                onTextChanged: {
                    if (edit.text !== card.text)
                        card.edited(edit.text);
                }
                onCursorRectangleChanged: {
                    if (cursorRectangle.y < scroller.contentY)
                        scroller.contentY = cursorRectangle.y;
                    else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height)
                        scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height;
                }

                Text {
                    anchors.fill: parent
                    visible: edit.text.length === 0
                    text: "کپشن ریل خود را بنویسید..."
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    color: "#6A6A75"
                    font: edit.font
                }
            }
        }
    }
}
