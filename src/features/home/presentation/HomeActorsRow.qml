pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The featured actors, then a tile that opens the actor directory: 11 entries, 18 px apart.
ListView {
    id: root

    required property HomePageState state
    property real windowWidth: Window.width > 0 ? Window.width : 1280

    objectName: "homeActorsList"
    implicitHeight: 150 + 18
    orientation: ListView.Horizontal
    layoutDirection: Qt.RightToLeft
    // The page mirrors its layouts; a mirrored right-to-left list would start at the left.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    // A sideways wheel or swipe, and Shift with the wheel, scroll the row; a plain wheel the page.
    RowScroll.enabled: true
    leftMargin: Kit.contentPadding(root.windowWidth)
    rightMargin: Kit.contentPadding(root.windowWidth)
    topMargin: 12
    spacing: 18
    model: root.state.featuredActors.length + 1
    delegate: Item {
        id: entry

        required property int index
        readonly property bool isTile: entry.index >= root.state.featuredActors.length
        readonly property var actor: entry.isTile ? ({}) : root.state.featuredActors[entry.index]
        readonly property string displayName: entry.isTile ? "" : (String(entry.actor.name || "").length > 0 ? String(entry.actor.name) : String(entry.actor.nameEn || ""))
        readonly property string initialText: {
            const given = String(entry.actor.avatar_initial || "");
            if (given.length > 0)
                return given;
            return entry.displayName.length > 0 ? entry.displayName.charAt(0) : "؟";
        }
        readonly property int works: parseInt(String(entry.actor.worksCount || "0")) || 0

        objectName: entry.isTile ? "homeAllActorsTile" : "homeActor" + entry.index
        width: 96
        height: 150
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        HoverLift {
            id: lift

            width: 96
            height: 150
            liftScale: 1.04
            lift: 0.02
            shadowRadius: 22

            HoverHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
                cursorShape: Qt.PointingHandCursor
                onHoveredChanged: hovered ? lift.pointerEntered() : lift.pointerExited()
            }

            Column {
                width: 96
                spacing: 8

                Rectangle {
                    x: 6
                    width: 84
                    height: 84
                    radius: 22
                    color: "#1A1A1A"

                    Text {
                        anchors.centerIn: parent
                        visible: !entry.isTile && !avatarImage.ready
                        text: entry.initialText
                        textFormat: Text.PlainText
                        color: "#B0B0B0"
                        font.family: Theme.latinFamily
                        font.pixelSize: 26
                        font.weight: 800
                    }
                    RoundedImage {
                        id: avatarImage

                        objectName: "homeActorAvatar"
                        anchors.fill: parent
                        visible: !entry.isTile
                        radius: 21
                        decodeWidth: 200
                        url: entry.isTile ? "" : String(entry.actor.avatar || "")
                    }
                    KitIcon {
                        anchors.centerIn: parent
                        visible: entry.isTile
                        glyph: 57486
                        size: 30
                        color: "#B0B0B0"
                    }
                }
                Text {
                    width: 96
                    text: entry.isTile ? "مشاهده همه" : entry.displayName
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(12.5)
                    font.weight: 700
                }
                Text {
                    width: 96
                    visible: !entry.isTile && entry.works > 0
                    text: Kit.faDigits(String(entry.works)) + " اثر"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: "#888888"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(10.5)
                }
            }
        }
        TapHandler {
            onTapped: entry.isTile ? root.state.openAllActors() : root.state.openActor(entry.actor.id)
        }
    }
}
