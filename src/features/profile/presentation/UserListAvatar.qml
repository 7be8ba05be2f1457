import QtQuick
import Nivra

// The round picture of a user in the user lists; the initial on the violet gradient when there
// is no picture or it cannot be loaded.
Item {
    id: root

    property string imageUrl: ""
    property string initial: ""
    property real size: 44

    width: root.size
    height: root.size

    MetallicAvatar {
        objectName: "userAvatarLetter"
        anchors.fill: parent
        size: root.size
        text: root.initial
        visible: root.imageUrl.length === 0 || !picture.ready
    }
    RoundedImage {
        id: picture

        objectName: "userAvatarImage"
        anchors.fill: parent
        radius: width / 2
        decodeWidth: 128
        url: root.imageUrl
        visible: root.imageUrl.length > 0 && ready
    }
}
