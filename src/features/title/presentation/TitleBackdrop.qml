import QtQuick
import Nivra

// The header's backdrop: the backdrop (else the poster) decoded small, so it reads as a soft
// blur when it covers the block; the painted art when the title has neither or it fails.
Item {
    id: root

    property string url: ""
    property int decodeWidth: 48

    clip: true

    TitleBackdropArt {
        anchors.fill: parent
        visible: root.url.length === 0 || image.status === Image.Error
    }
    KitImage {
        id: image

        anchors.fill: parent
        url: root.url
        decodeWidth: root.decodeWidth
        smooth: true
        visible: root.url.length > 0
    }
}
