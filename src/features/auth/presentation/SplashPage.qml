import QtQuick
import Nivra

// The splash: the collage picture melting into the background, the wordmark, and either a
// loading indicator or the error state of a first home load that failed. The gate decides
// what it shows; the page only lays out and fades in.
Item {
    id: page

    objectName: "splashPage"

    // The edge of the outlined buttons under the error.
    readonly property color outlineColor: "#2A2A2A"
    property bool showError: false
    property string errorMessage: ""

    signal retry()
    signal openDownloads()
    signal clearCacheAndRetry()

    // Everything fades in once per creation (1100 ms, ease-out).
    property real fade

    NumberAnimation on fade {
        from: 0
        to: 1
        duration: 1100
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    Item {
        id: band

        objectName: "splashBand"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: page.height * 0.62
        clip: true
        opacity: page.fade
        // Fades as one picture: faded one by one, the gradient's opaque foot no longer covers
        // the picture's lower edge.
        layer.enabled: page.fade < 1

        Image {
            objectName: "splashPicture"
            anchors.fill: parent
            source: "qrc:/lib/colagg.png"
            fillMode: Image.PreserveAspectCrop
            verticalAlignment: Image.AlignTop
            horizontalAlignment: Image.AlignHCenter
            asynchronous: false
        }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.25) }
                GradientStop { position: 0.45; color: "transparent" }
                GradientStop { position: 0.75; color: Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.65) }
                GradientStop { position: 1; color: Theme.windowBackground }
            }
        }
    }

    // The wordmark, always left to right, scaled down (never up) to fit the width.
    Item {
        id: wordmark

        objectName: "splashWordmark"
        readonly property real naturalWidth: orvu.inkWidth + 4 + movie.inkWidth
        readonly property real naturalHeight: Math.max(orvu.inkHeight, movie.inkHeight) + 10 + 3
        readonly property real fitScale: Math.min(1, (page.width - 48) / wordmark.naturalWidth)

        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.centerIn: parent
        width: wordmark.naturalWidth
        height: wordmark.naturalHeight
        scale: wordmark.fitScale
        opacity: page.fade

        BoldWordMark {
            id: orvu

            objectName: "wordOrvu"
            word: "ORVU"
            gradient: true
            x: -orvu.margin
            y: -orvu.margin
        }

        BoldWordMark {
            id: movie

            objectName: "wordMovie"
            word: "MOVIE"
            x: orvu.inkWidth + 4 - movie.margin
            y: -movie.margin
        }

        Rectangle {
            objectName: "wordmarkBar"
            x: 0
            y: Math.max(orvu.inkHeight, movie.inkHeight) + 10
            width: wordmark.naturalWidth
            height: 3
            radius: 2
            color: Theme.primary
        }
    }

    Column {
        id: bottomBlock

        objectName: "splashBottom"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 36
        width: Math.min(420, page.width - 48)
        spacing: 14
        opacity: page.fade

        SplashSpinner {
            objectName: "splashSpinner"
            visible: !page.showError
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Column {
            objectName: "splashError"
            visible: page.showError
            width: parent.width
            spacing: 10

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Glyphs.text(0xE495)
                textFormat: Text.PlainText
                font.family: Theme.iconsRegularFamily
                font.pixelSize: 34
                color: Theme.textSubdued
            }

            Text {
                objectName: "splashErrorMessage"
                width: parent.width
                text: page.errorMessage.length > 0 ? page.errorMessage : "ارتباط با سرور برقرار نشد"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pixelSize: 16
                font.weight: Font.Bold
            }

            Text {
                width: parent.width
                text: "اینترنت خود را بررسی کنید"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textSubdued
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }

            Item { width: 1; height: 6 }

            Row {
                width: parent.width
                spacing: 10

                // First in reading order, so on the right.
                Rectangle {
                    objectName: "splashRetry"
                    width: (parent.width - parent.spacing) / 2
                    height: 48
                    radius: 14
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.accentLight }
                        GradientStop { position: 0.45; color: Theme.accent }
                        GradientStop { position: 1; color: Theme.accentDeep }
                    }

                    Text {
                        anchors.centerIn: parent
                        text: "تلاش مجدد"
                        textFormat: Text.PlainText
                        color: "black"
                        font.family: Theme.persianFamily
                        font.pixelSize: Theme.raisedButton.pixelSize
                        font.weight: Theme.raisedButton.weight
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: page.retry()
                    }
                }

                Rectangle {
                    objectName: "splashDownloads"
                    width: (parent.width - parent.spacing) / 2
                    height: 48
                    radius: 14
                    color: Theme.surface
                    border.color: page.outlineColor
                    border.width: 1

                    Text {
                        anchors.centerIn: parent
                        text: "دانلودهای من"
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: page.openDownloads()
                    }
                }
            }

            Rectangle {
                objectName: "splashClearCache"
                width: parent.width
                height: 40
                radius: 12
                color: "transparent"
                border.color: page.outlineColor
                border.width: 1

                Text {
                    anchors.centerIn: parent
                    text: "پاکسازی حافظه کش و تلاش مجدد"
                    textFormat: Text.PlainText
                    color: Theme.textSubdued
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: page.clearCacheAndRetry()
                }
            }
        }

        Text {
            objectName: "splashVersion"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "نسخه ۱.۰.۰"
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.persianFamily
            font.pixelSize: 12
        }
    }
}
