import QtQuick

// A place in a grid's header or footer that shows one block made elsewhere: the block is
// reparented into it and takes its width, and the slot takes the block's height.
Item {
    id: slot

    property Item content: null
    property Item shown: null

    height: slot.content && slot.content.visible ? slot.content.height : 0

    function take() {
        if (slot.shown && slot.shown !== slot.content && slot.shown.parent === slot)
            slot.shown.parent = null;
        slot.shown = slot.content;
        if (slot.content) {
            slot.content.parent = slot;
            slot.content.width = Qt.binding(() => slot.width);
        }
    }

    onContentChanged: slot.take()
    Component.onCompleted: slot.take()
}
