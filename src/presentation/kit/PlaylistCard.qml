import QtQuick
import Nivra

// A user playlist's tile: its cover, the titles and likes counts in two frosted badges, and
// its name over a dark scrim. Takes whatever size its parent gives it; lifts on hover.
HoverLift {
    id: root

    property string cover: ""
    property string name: ""
    property var titleCount: 0
    property var likeCount: 0
    // Optional: maps `cover` to the URL to load.
    property var urlMapper: null
    // The tile's corners, and its black frame one pixel outside them.
    readonly property int cornerRadius: 16
    readonly property int frameRadius: root.cornerRadius + 1
    readonly property string imageUrl: {
        const mapper = root.urlMapper;
        return mapper ? String(mapper(root.cover)) : root.cover;
    }

    signal tapped()

    liftScale: 1.025
    lift: 0.018
    shadowRadius: root.frameRadius
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        id: frame

        width: root.width
        height: root.height
        radius: root.frameRadius
        color: "black"

        Item {
            id: content

            anchors.fill: parent
            anchors.margins: 1

            Rectangle {
                anchors.fill: parent
                radius: root.cornerRadius
                color: Theme.surface
            }
            Rectangle {
                id: placeholder

                objectName: "playlistPlaceholder"
                anchors.fill: parent
                radius: root.cornerRadius
                color: Theme.windowBackground
                visible: !cover.ready

                KitIcon {
                    anchors.centerIn: parent
                    glyph: 0xE837
                    size: 30
                    color: Theme.textMuted
                }
            }
            RoundedImage {
                id: cover

                objectName: "playlistCover"
                anchors.fill: parent
                radius: root.cornerRadius
                decodeWidth: 400
                url: root.imageUrl
            }
            GradientBox {
                id: scrim

                objectName: "playlistScrim"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 88
                radius: root.cornerRadius
                enabled: false
                colors: ["transparent", Qt.rgba(0, 0, 0, 0.45), Qt.rgba(0, 0, 0, 0.85)]
                stops: [0, 0.55, 1]
            }
            PlaylistBadge {
                objectName: "titlesBadge"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 10
                glyph: 0xE7D3
                text: Kit.faText(root.titleCount)
                area: content
                backdropFill: placeholder.visible ? placeholder.color : Theme.surface
                backdrop: [cover, scrim]
            }
            PlaylistBadge {
                objectName: "likesBadge"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 10
                glyph: 0xE9A1
                text: Kit.faText(root.likeCount)
                area: content
                backdropFill: placeholder.visible ? placeholder.color : Theme.surface
                backdrop: [cover, scrim]
            }
            ShadowText {
                objectName: "playlistName"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                text: root.name
                horizontalAlignment: Text.AlignRight
                rightToLeft: true
                maximumLineCount: 2
                lineHeight: 1.25
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(12.5)
                font.weight: 700
                shadowColor: Qt.rgba(0, 0, 0, 0.54)
                shadowOffsetY: 1
                shadowBlur: 4
            }
        }
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
