pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The open panel under a series card: season chips and one tile per downloaded episode of the
// chosen season, over the continuation of the card's blurred picture.
Item {
    id: root

    property var seasons: []
    property string imageUrl: ""
    property string fallbackUrl: ""
    // The season chosen, by position among the seasons; back to the first when it is gone.
    property int season: 0
    readonly property int shownSeason: root.season < root.seasons.length ? root.season : 0
    readonly property var episodes: root.seasons.length > 0 ? root.seasons[root.shownSeason].episodes : []
    // The picture continues the card's: drawn w wide, starting where the 156 px card ends.
    readonly property real innerWidth: Math.max(0, root.width - 24)
    readonly property real startOffset: 156 * root.innerWidth / (root.width + 32)

    signal mainTapped(var tile)
    signal deleteTapped(var tile)

    height: body.height + 22

    ContinuousGlassImage {
        anchors.fill: parent
        visible: root.imageUrl.length > 0
        url: root.imageUrl
        fallbackUrl: root.fallbackUrl
        blurSigma: 22
        decodeWidth: 420
        sliceTop: root.startOffset
        referenceWidth: root.innerWidth
        smear: true
        radius: 16
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: root.imageUrl.length > 0 ? Qt.rgba(0, 0, 0, 0.45) : "#141414"
    }

    Column {
        id: body

        x: 12
        y: 10
        width: root.width - 24
        spacing: 8

        Row {
            anchors.right: parent.right
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xEB5C
                size: 14
                color: "#A78BFA"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "قسمت‌های دانلودشده"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 13
                font.bold: true
            }
        }

        Flow {
            width: body.width
            layoutDirection: Qt.RightToLeft
            spacing: 8

            Repeater {
                model: root.seasons.length > 1 ? root.seasons : []

                delegate: Rectangle {
                    id: chip

                    required property var modelData
                    required property int index
                    readonly property bool selected: chip.index === root.shownSeason

                    objectName: "seasonChip"
                    width: chipText.implicitWidth + 24
                    height: 28
                    radius: 14
                    color: chip.selected ? "#A78BFA" : Qt.rgba(0.655, 0.545, 0.980, 0.12)
                    border.width: chip.selected ? 0 : 1
                    border.color: Qt.rgba(0.655, 0.545, 0.980, 0.45)

                    Behavior on color { ColorAnimation { duration: 180 } }

                    Text {
                        id: chipText

                        anchors.centerIn: parent
                        text: chip.modelData.label
                        textFormat: Text.PlainText
                        color: chip.selected ? "black" : "#A78BFA"
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                        font.bold: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.season = chip.index
                    }
                }
            }
            // One season: its label, not tappable.
            Rectangle {
                visible: root.seasons.length === 1
                width: onlyText.implicitWidth + 24
                height: 28
                radius: 14
                color: Qt.rgba(0.655, 0.545, 0.980, 0.12)
                border.width: 1
                border.color: Qt.rgba(0.655, 0.545, 0.980, 0.45)

                Text {
                    id: onlyText

                    anchors.centerIn: parent
                    text: root.seasons.length === 1 ? root.seasons[0].label : ""
                    textFormat: Text.PlainText
                    color: "#A78BFA"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }

        Column {
            width: body.width
            spacing: 6

            Repeater {
                model: root.episodes

                delegate: DownloadEpisodeTile {
                    id: episodeTile

                    required property var modelData
                    required property int index

                    objectName: "episodeTile"
                    width: body.width
                    tile: episodeTile.modelData
                    imageUrl: root.imageUrl
                    fallbackUrl: root.fallbackUrl
                    sliceIndex: episodeTile.index
                    sliceCount: root.episodes.length
                    offset: 76 + root.startOffset
                    imageWidth: root.innerWidth
                    onMainTapped: root.mainTapped(episodeTile.modelData)
                    onDeleteTapped: root.deleteTapped(episodeTile.modelData)
                }
            }
        }
    }
}
