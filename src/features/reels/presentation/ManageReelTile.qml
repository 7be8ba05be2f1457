pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// One reel of the manage grid: its cover (a local edit's picture, else the server's cover, else
// the video's first frame, else a placeholder), the status badge, its age, likes and views, and
// the watch, edit and delete buttons.
Item {
    id: tile

    property real reelId: 0
    property string localCover: ""
    property string coverUrl: ""
    property string videoUrl: ""
    property bool published: false
    property string timeAgo: ""
    property string likesText: ""
    property string viewsText: ""

    signal viewTapped()
    signal editTapped()
    signal deleteTapped()

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: "#141418"
    }

    // The placeholder under everything: shows when nothing else does.
    KitIcon {
        anchors.centerIn: parent
        glyph: 0xF42B
        size: 32
        color: "#555555"
    }
    ReelFirstFrameCover {
        objectName: "manageReelFirstFrame"
        anchors.fill: parent
        radius: 18
        visible: tile.videoUrl.length > 0 && tile.localCover.length === 0
                 && (tile.coverUrl.length === 0 || remote.status === RoundedImage.Error)
        url: visible ? tile.videoUrl : ""
    }
    RoundedImage {
        id: remote

        objectName: "manageReelCover"
        anchors.fill: parent
        radius: 18
        decodeWidth: 400
        url: tile.localCover.length === 0 ? tile.coverUrl : ""
        visible: ready
    }
    RoundedImage {
        objectName: "manageReelLocalCover"
        anchors.fill: parent
        radius: 18
        decodeWidth: 400
        visible: tile.localCover.length > 0
        localFile: Kit.localPath(tile.localCover)
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 60
        radius: 18
        gradient: Gradient {
            GradientStop { position: 0; color: "#B3000000" }
            GradientStop { position: 1; color: "#00000000" }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 110
        radius: 18
        gradient: Gradient {
            GradientStop { position: 0; color: "#00000000" }
            GradientStop { position: 1; color: "#E6000000" }
        }
    }

    Rectangle {
        objectName: "manageReelBadge"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        width: badgeText.implicitWidth + 14
        height: 22
        radius: 11
        color: tile.published ? "#2E9E5B" : "#E08A1E"

        Text {
            id: badgeText

            objectName: "manageReelBadgeText"
            anchors.centerIn: parent
            text: tile.published ? "منتشر شده" : "پیش‌نویس"
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 11
            font.weight: 700
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 8
        visible: tile.timeAgo.length > 0
        width: Math.min(ageText.implicitWidth + 12, tile.width / 2 - 12)
        height: 22
        radius: 11
        color: "#99000000"

        Text {
            id: ageText

            anchors.centerIn: parent
            width: parent.width - 10
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: tile.timeAgo
            textFormat: Text.PlainText
            color: "#DDDDDD"
            font.family: Theme.persianFamily
            font.pixelSize: 10
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        spacing: 8

        Row {
            anchors.right: parent.right
            layoutDirection: Qt.RightToLeft
            spacing: 10

            Row {
                layoutDirection: Qt.RightToLeft
                spacing: 4

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xE9A1
                    size: 13
                    color: "white"
                }
                Text {
                    objectName: "manageReelLikes"
                    text: tile.likesText
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                    font.weight: 700
                }
            }
            Row {
                layoutDirection: Qt.RightToLeft
                spacing: 4

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xE725
                    size: 13
                    color: "white"
                }
                Text {
                    objectName: "manageReelViews"
                    text: tile.viewsText
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                    font.weight: 700
                }
            }
        }
        Row {
            width: parent.width
            layoutDirection: Qt.RightToLeft
            spacing: 6

            MetallicButton {
                objectName: "manageReelView"
                width: parent.width - 2 * 28 - 2 * parent.spacing
                height: 28
                cornerRadius: 10
                label: "مشاهده"
                onTapped: tile.viewTapped()
            }
            Rectangle {
                objectName: "manageReelEdit"
                width: 28
                height: 28
                radius: 8
                color: "#CC1C1C22"

                KitIcon {
                    anchors.centerIn: parent
                    glyph: 0xE6C5
                    size: 14
                    color: "white"
                }
                TapHandler {
                    onTapped: tile.editTapped()
                }
            }
            Rectangle {
                objectName: "manageReelDelete"
                width: 28
                height: 28
                radius: 8
                color: "#CC1C1C22"

                KitIcon {
                    anchors.centerIn: parent
                    glyph: 0xF31C
                    size: 14
                    color: "#FF453A"
                }
                TapHandler {
                    onTapped: tile.deleteTapped()
                }
            }
        }
    }
}
