import QtQuick
import Nivra

// One person of the directory: a rounded portrait (or the initial, until a looked-up portrait
// arrives), the name and the works count.
Item {
    id: root

    // Drawn physically, right to left by hand.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    required property int index
    required property string displayName
    required property string avatarUrl
    required property string directoryInitial
    required property string worksText

    signal tapped(int index)
    signal needsPortrait(int index)

    Component.onCompleted: if (root.avatarUrl.length === 0) root.needsPortrait(root.index)

    HoverLift {
        anchors.fill: parent
        liftScale: 1.04
        lift: 0.02
        shadowRadius: 22

        Column {
            width: root.width
            spacing: 8

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96
                height: 96

                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    color: "#1A1A20"

                    Text {
                        objectName: "tileInitial"
                        anchors.centerIn: parent
                        visible: !portrait.ready
                        text: root.directoryInitial
                        textFormat: Text.PlainText
                        color: "#8A8A95"
                        font.family: Theme.latinFamily
                        font.pixelSize: 28
                        font.weight: 800
                    }
                }
                RoundedImage {
                    id: portrait

                    anchors.fill: parent
                    radius: 22
                    decodeWidth: 200
                    url: root.avatarUrl
                    opacity: ready ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 240 } }
                }
            }
            Text {
                width: root.width
                text: root.displayName
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 13
                font.weight: 700
            }
            Text {
                width: root.width
                visible: root.worksText.length > 0
                text: root.worksText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: "#8A8A95"
                font.family: Theme.persianFamily
                font.pixelSize: 11
            }
        }
    }
    TapHandler {
        onTapped: root.tapped(root.index)
    }
}
