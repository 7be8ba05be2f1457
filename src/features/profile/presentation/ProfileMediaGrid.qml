pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The continue-watching tab: a spinner while loading, the failure text, the tiles, or the
// empty line. The grid has as many columns as tiles of at most 220 px need.
Item {
    id: root

    property ProfileScreenState profile
    property real margin: 20

    readonly property int columns: Math.max(1, Math.ceil((width - 2 * margin + 16) / (220 + 16)))
    readonly property real tileWidth: (width - 2 * margin - (columns - 1) * 16) / columns
    readonly property real tileHeight: tileWidth / 0.66

    readonly property int status: root.profile ? root.profile.cwStatus : ProfileScreenState.Loading

    implicitHeight: {
        switch (root.status) {
        case ProfileScreenState.Error:
            return 200;
        case ProfileScreenState.Ready:
            return 16 + grid.height;
        default:
            return 240;
        }
    }

    BusyIndicator {
        objectName: "cwSpinner"
        anchors.centerIn: parent
        visible: root.profile !== null && root.status === ProfileScreenState.Loading
        running: visible
        palette.dark: Theme.accent
    }

    Text {
        objectName: "cwError"
        anchors.centerIn: parent
        width: parent.width - 2 * root.margin
        visible: root.status === ProfileScreenState.Error
        text: root.profile ? root.profile.cwStatusText : ""
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.textMuted
        font.family: Theme.persianFamily
        font.pixelSize: 14
    }

    Column {
        objectName: "cwEmpty"
        anchors.centerIn: parent
        visible: root.status === ProfileScreenState.Empty
        spacing: 10

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: 0xE46F
            size: 40
            color: Theme.textMuted
        }
        Text {
            text: root.profile ? root.profile.cwStatusText : ""
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
    }

    Grid {
        id: grid

        objectName: "cwGrid"
        x: root.margin
        y: 16
        width: root.width - 2 * root.margin
        visible: root.status === ProfileScreenState.Ready
        columns: root.columns
        columnSpacing: 16
        rowSpacing: 18
        layoutDirection: Qt.RightToLeft

        Repeater {
            model: root.profile ? root.profile.cwItems : null

            delegate: HoverLift {
                id: tile

                required property int index
                required property string caption
                required property string imageUrl
                required property string remainingText
                required property string episodeLabel
                required property bool downloaded
                required property real progress

                objectName: "cwTile" + tile.index
                width: root.tileWidth
                height: root.tileHeight

                Rectangle {
                    id: face

                    anchors.fill: parent
                    radius: 16
                    color: "#161616"
                    clip: true

                    KitIcon {
                        anchors.centerIn: parent
                        visible: tile.imageUrl.length === 0 || picture.status === RoundedImage.Error
                        glyph: 0xE7D3
                        size: 28
                        color: Theme.textMuted
                    }
                    RoundedImage {
                        id: picture

                        anchors.fill: parent
                        radius: 16
                        decodeWidth: 520
                        url: tile.imageUrl
                        visible: tile.imageUrl.length > 0
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 96
                        radius: 16
                        gradient: Gradient {
                            GradientStop { position: 0.0; color: "transparent" }
                            GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.70) }
                            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.92) }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.profile.openCwItem(tile.index)
                    }
                    Rectangle {
                        objectName: "cwEpisodeLabel"
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 6
                        visible: tile.episodeLabel.length > 0
                        width: episodeText.implicitWidth + 12
                        height: 22
                        radius: 8
                        color: Qt.rgba(0, 0, 0, 0.65)

                        Text {
                            id: episodeText

                            anchors.centerIn: parent
                            text: tile.episodeLabel
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pixelSize: 11
                        }
                    }
                    Rectangle {
                        objectName: "cwRemove"
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.margins: 6
                        width: 22
                        height: 22
                        radius: 11
                        color: Qt.rgba(0, 0, 0, 0.7)

                        KitIcon {
                            anchors.centerIn: parent
                            glyphName: "cross"
                            size: 11
                            color: "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.profile.removeCwItem(tile.index)
                        }
                    }
                    Column {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        anchors.bottomMargin: 6
                        spacing: 4

                        Text {
                            width: parent.width
                            text: tile.caption
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignRight
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: "white"
                            font.family: Theme.persianFamily
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            visible: tile.remainingText.length > 0
                            text: tile.remainingText
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignRight
                            color: Qt.rgba(1, 1, 1, 0.6)
                            font.family: Theme.persianFamily
                            font.pixelSize: 11
                        }
                        Rectangle {
                            anchors.right: parent.right
                            visible: tile.downloaded
                            width: Math.min(parent.width, downloadedText.implicitWidth + 10)
                            height: 18
                            radius: 6
                            color: Qt.rgba(0.55, 0.43, 1, 0.25)

                            Text {
                                id: downloadedText

                                anchors.fill: parent
                                anchors.leftMargin: 5
                                anchors.rightMargin: 5
                                text: "دانلود شده · بصورت آفلاین هم قابل تماشاست"
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignRight
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                color: "white"
                                font.family: Theme.persianFamily
                                font.pixelSize: 10
                            }
                        }
                        Rectangle {
                            width: parent.width
                            height: 2.5
                            radius: 1.25
                            color: Qt.rgba(1, 1, 1, 0.18)

                            Rectangle {
                                anchors.right: parent.right
                                width: parent.width * tile.progress
                                height: parent.height
                                radius: parent.radius
                                color: "white"
                            }
                        }
                    }
                }
            }
        }
    }
}
