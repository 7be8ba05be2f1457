import QtQuick
import Nivra

// One advertisement slide: its picture (or the placeholder art) under a dark fade, the name,
// the description and the edit and delete buttons.
Item {
    id: root

    required property var slide

    signal editTapped()
    signal deleteTapped()

    height: 140
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    KitShadow {
        target: face
        radius: 18
        blur: 16
        offsetY: 6
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    Rectangle {
        id: face

        anchors.fill: parent
        radius: 18
        color: "#141418"
        clip: true

        AdArt {
            objectName: "slideArt"
            anchors.fill: parent
            visible: root.slide.imageUrl.length === 0 || picture.status === RoundedImage.Error
        }
        RoundedImage {
            id: picture

            objectName: "slidePicture"
            anchors.fill: parent
            radius: 18
            decodeWidth: 400
            url: root.slide.imageUrl
            visible: root.slide.imageUrl.length > 0 && ready
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            gradient: Gradient {
                GradientStop { position: 0.3; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
            }
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 14
            spacing: 4

            Text {
                objectName: "slideTitle"
                width: parent.width
                text: root.slide.title
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 15
                font.weight: 700
            }
            Text {
                width: parent.width
                visible: root.slide.description.length > 0
                text: root.slide.description
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pixelSize: 12
            }
            Row {
                anchors.right: parent.right
                layoutDirection: Qt.RightToLeft
                spacing: 8

                Repeater {
                    model: [{ name: "slideEdit", glyph: 59077, color: "white" },
                            { name: "slideDelete", glyph: 62236, color: "#FF453A" }]

                    delegate: Rectangle {
                        id: button

                        required property var modelData

                        objectName: button.modelData.name
                        width: 36
                        height: 36
                        radius: 10
                        color: Qt.rgba(0, 0, 0, 0.45)
                        border.width: 0.5
                        border.color: Qt.rgba(1, 1, 1, 0.15)

                        KitIcon {
                            anchors.centerIn: parent
                            glyph: button.modelData.glyph
                            size: 15
                            color: button.modelData.color
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: button.modelData.name === "slideEdit" ? root.editTapped() : root.deleteTapped()
                        }
                    }
                }
            }
        }
    }
}
