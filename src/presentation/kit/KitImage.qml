import QtQuick
import Nivra

// A network image from server data through the one image loader (http(s) only, shared
// caches, decoded `decodeWidth` px wide). Any other URL shows nothing and requests nothing.
// For rounded pictures use RoundedImage.
Image {
    id: root

    property string url: ""
    property int decodeWidth: 320

    source: ImageLoader.source(root.url, root.decodeWidth)
    asynchronous: true
    // The loader's own memory cache holds the decoded images (and enforces the app's limits).
    cache: false
    fillMode: Image.PreserveAspectCrop
}
