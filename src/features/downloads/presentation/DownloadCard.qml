pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// One card of the downloads list: a single title with its status, or a series with its
// episode badge, group status, toggle and (open) episode panel. It only lays out what the
// screen's state worked out and calls the state's actions.
Column {
    id: root

    required property string key
    required property string title
    required property string posterUrl
    required property string backdropUrl
    required property bool isSeries
    required property bool expanded
    required property var card
    property DownloadsScreenState screenState: null
    readonly property bool single: root.card.single ?? false
    readonly property var row: root.card.row ?? ({})
    readonly property string imageUrl: root.posterUrl.length > 0 ? root.posterUrl : root.backdropUrl
    readonly property string fallbackUrl: root.posterUrl.length > 0 ? root.backdropUrl : ""

    function rowAction(tile: var): void {
        if (!root.screenState || !tile)
            return;
        const main = tile.main;
        if (main && main.action === "play")
            root.screenState.playOffline(tile.rowKey);
        else
            root.screenState.pauseResume(tile.rowKey);
    }

    Item {
        id: box

        objectName: "downloadCardBox"
        width: root.width
        height: 156

        ContinuousGlassImage {
            anchors.fill: parent
            visible: root.imageUrl.length > 0
            url: root.imageUrl
            fallbackUrl: root.isSeries ? root.fallbackUrl : ""
            blurSigma: 26
            decodeWidth: 420
            sliceTop: root.isSeries ? 0 : undefined
            referenceWidth: root.isSeries ? box.width : undefined
            smear: root.isSeries
            radius: 18
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: root.imageUrl.length > 0 ? Qt.rgba(0, 0, 0, 0.5) : "#161616"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.05)
        }
        // The same face again as two plain opaque bands inside the border and clear of the
        // rounded corners: they change no pixel, but tell the software renderer that nothing
        // under them shows, so the drifting pictograms of the page's background that pass
        // behind a card cost no repaint of the card.
        Repeater {
            model: root.imageUrl.length > 0 ? 0 : 2

            delegate: Rectangle {
                required property int index

                // A pixel more than the border and the radius, as cards may stand between
                // whole pixels.
                x: index === 0 ? 2 : 19
                y: index === 0 ? 19 : 2
                width: box.width - (index === 0 ? 4 : 38)
                height: box.height - (index === 0 ? 38 : 4)
                color: "#161616"
            }
        }

        // The poster.
        Rectangle {
            id: poster

            anchors.right: parent.right
            anchors.rightMargin: 10
            y: 10
            width: 90
            height: 136
            radius: 10
            color: "#1C1C1C"

            KitIcon {
                anchors.centerIn: parent
                visible: !posterImage.ready
                glyph: 0xE7D3
                size: 22
                color: "#666666"
            }
            RoundedImage {
                id: posterImage

                anchors.fill: parent
                url: root.posterUrl
                decodeWidth: 200
                radius: 10
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.screenState?.openGroup(root.key)
            }
        }

        Item {
            id: info

            anchors.right: poster.left
            anchors.rightMargin: 10
            anchors.left: parent.left
            anchors.leftMargin: 10
            y: 10
            height: root.isSeries ? 102 : 136

            Row {
                id: actions

                anchors.left: parent.left
                anchors.top: parent.top
                spacing: 6

                // Single: delete, then the main button (the row runs right to left).
                DownloadIconButton {
                    objectName: "cardDeleteButton"
                    visible: !root.isSeries
                    compact: true
                    glyph: 0xF31C
                    danger: true
                    onTapped: root.screenState?.deleteRow(root.row.rowKey)
                }
                DownloadIconButton {
                    objectName: "cardMainButton"
                    visible: !root.isSeries
                    compact: true
                    glyph: root.row.main ? root.row.main.glyph : 0
                    primary: root.row.main ? root.row.main.primary : false
                    onTapped: root.rowAction(root.row)
                }
                // Series: delete, then pause or start, then the badge.
                DownloadIconButton {
                    objectName: "groupDeleteButton"
                    visible: root.isSeries
                    compact: true
                    glyph: 0xF31C
                    danger: true
                    onTapped: root.screenState?.deleteGroup(root.key)
                }
                DownloadIconButton {
                    objectName: "groupPauseButton"
                    visible: root.isSeries && (root.card.anyDownloading ?? false)
                    compact: true
                    glyph: 0xED86
                    onTapped: root.screenState?.pauseAllInGroup(root.key)
                }
                DownloadIconButton {
                    objectName: "groupStartButton"
                    visible: root.isSeries && !(root.card.anyDownloading ?? false) && (root.card.canStart ?? false)
                    compact: true
                    primary: true
                    glyph: 0xEE6A
                    onTapped: root.screenState?.startAllInGroup(root.key)
                }
                Rectangle {
                    objectName: "episodeBadge"
                    visible: root.isSeries
                    height: 27
                    width: badgeRow.width + 16
                    radius: 8
                    color: Qt.rgba(0.655, 0.545, 0.980, 0.14)

                    Row {
                        id: badgeRow

                        anchors.centerIn: parent
                        layoutDirection: Qt.RightToLeft
                        spacing: 4

                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: 0xE7D3
                            size: 12
                            color: "#A78BFA"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.card.badge ?? ""
                            textFormat: Text.PlainText
                            color: "#A78BFA"
                            font.family: Theme.persianFamily
                            font.pixelSize: 11
                            font.bold: true
                        }
                    }
                }
            }

            Text {
                id: titleText

                objectName: "downloadCardTitle"
                anchors.right: parent.right
                anchors.top: parent.top
                width: Math.max(0, parent.width - actions.width - 8)
                text: root.title
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.bold: true
                font.underline: false

                Rectangle {
                    anchors.top: parent.bottom
                    anchors.right: parent.right
                    width: Math.min(parent.width, parent.contentWidth)
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.12)
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.screenState?.openGroup(root.key)
                }
            }

            Rectangle {
                anchors.right: parent.right
                anchors.top: titleText.bottom
                anchors.topMargin: 8
                visible: root.single && (root.row.quality ?? "").length > 0
                width: qualityText.implicitWidth + 12
                height: 20
                radius: 6
                color: Qt.rgba(0.655, 0.545, 0.980, 0.14)

                Text {
                    id: qualityText

                    anchors.centerIn: parent
                    text: root.row.quality ?? ""
                    textFormat: Text.PlainText
                    color: "#A78BFA"
                    font.family: Theme.latinFamily
                    font.pixelSize: 10
                    font.bold: true
                }
            }

            DownloadStatusBlock {
                anchors.bottom: parent.bottom
                width: parent.width
                visible: !root.isSeries
                row: root.row
            }
            DownloadGroupStatus {
                anchors.bottom: parent.bottom
                width: parent.width
                visible: root.isSeries
                card: root.card
            }
        }

        // The series toggle.
        Rectangle {
            objectName: "seriesToggle"
            visible: root.isSeries
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            width: 40
            height: 28
            radius: 10
            color: root.expanded ? "#A78BFA" : "#1E1E1E"

            Behavior on color { ColorAnimation { duration: 220 } }

            KitIcon {
                anchors.centerIn: parent
                glyph: 0xE08D
                size: 14
                color: root.expanded ? "black" : "#A78BFA"
                rotation: root.expanded ? 180 : 0

                Behavior on rotation { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.screenState?.toggleExpanded(root.key)
            }
        }
    }

    Item {
        width: root.width
        height: 8
    }

    // The episode panel, growing out of the card and shrinking back.
    Item {
        id: panelHolder

        width: root.width
        height: root.isSeries && root.expanded && panelRepeater.count > 0 ? (panelRepeater.itemAt(0) as Item).height + 10 : 0
        opacity: root.expanded ? 1 : 0
        clip: true

        Behavior on height { NumberAnimation { duration: 320; easing.type: root.expanded ? Easing.OutCubic : Easing.InCubic } }
        Behavior on opacity { NumberAnimation { duration: 320 } }

        // Built while open or closing; a repeater, since a loader cannot build a bound component.
        Repeater {
            id: panelRepeater

            model: root.isSeries && (root.expanded || panelHolder.height > 0) ? 1 : 0

            delegate: DownloadEpisodePanel {
                objectName: "episodePanel"
                x: 16
                width: Math.max(0, Math.min(900, root.width - 32))
                seasons: root.card.seasons ?? []
                imageUrl: root.imageUrl
                fallbackUrl: root.fallbackUrl
                onMainTapped: tile => root.rowAction(tile)
                onDeleteTapped: tile => root.screenState?.deleteRow(tile.rowKey)
            }
        }
    }
}
