import QtQuick
import Nivra

// The actor page's header, 385 px: the blurred backdrop across the top, then the round
// portrait (shrinking as the page scrolls) and the two names.
Item {
    id: root

    // Drawn physically, right to left by hand.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    property string backdropUrl: ""
    property string avatarUrl: ""
    property string name: ""
    property string nameEn: ""
    property real avatarScale: 1

    height: 385

    Item {
        id: backdrop

        objectName: "actorBackdrop"
        width: root.width
        height: 240
        clip: true

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "#221B33" }
                GradientStop { position: 1; color: "#0B0B0F" }
            }
        }
        // Decoded tiny and stretched: reads as a heavy blur.
        KitImage {
            anchors.fill: parent
            url: root.backdropUrl
            decodeWidth: 40
            smooth: true
            fillMode: Image.PreserveAspectCrop
            visible: root.backdropUrl.length > 0 && status === Image.Ready
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.05)
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.2) }
                GradientStop { position: 0.55; color: Qt.rgba(0, 0, 0, 0.55) }
                GradientStop { position: 1; color: Theme.background }
            }
        }
        // The faint violet glow from the top edge.
        Rectangle {
            width: parent.width
            height: 130
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0.55, 0.36, 0.96, 0.14) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }

    Column {
        y: 175
        width: root.width
        spacing: 10

        Item {
            width: 130
            height: 130
            anchors.horizontalCenter: parent.horizontalCenter
            transform: Scale {
                origin.x: 65
                origin.y: 0
                xScale: root.avatarScale
                yScale: root.avatarScale
            }

            Rectangle {
                anchors.fill: parent
                radius: 65
                color: "#1E1E24"
                border.color: Qt.rgba(1, 1, 1, 0.22)
                border.width: 2

                // The default portrait, while the picture loads, when it fails and when there is none.
                Image {
                    anchors.fill: parent
                    anchors.margins: 2
                    visible: !portraitImage.ready
                    source: "qrc:/lib/assets/images/default_avatar.png"
                    sourceSize.width: 260
                    fillMode: Image.PreserveAspectCrop
                }
            }
            RoundedImage {
                id: portraitImage

                objectName: "actorPortrait"
                anchors.fill: parent
                anchors.margins: 2
                radius: 63
                decodeWidth: 400
                url: root.avatarUrl
            }
        }
        Text {
            objectName: "actorName"
            width: root.width - 40
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.name
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 26
            font.weight: 800
        }
        Text {
            width: root.width - 40
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.nameEn.length > 0
            text: root.nameEn
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#9A9AA5"
            font.family: Theme.latinFamily
            font.pointSize: Kit.pt(14.5)
        }
    }
}
