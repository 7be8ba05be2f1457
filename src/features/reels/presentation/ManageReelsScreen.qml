pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The manage-reels screen ("/manage-reels"): the totals, then the user's reels in a grid of five
// columns, each with watch, edit and delete. Behaviour lives in ManageReelsScreenState.
Rectangle {
    id: page

    objectName: "manageReelsScreen"

    readonly property alias pageState: screenState
    readonly property real side: 18
    readonly property real gap: 10
    readonly property real tileWidth: (page.width - 2 * page.side - 4 * page.gap) / 5
    readonly property real tileHeight: page.tileWidth / 0.65

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    ManageReelsScreenState {
        id: screenState
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        KitPullFlickable {
            objectName: "manageReelsScroll"
            anchors.fill: parent
            refreshing: screenState.loading && screenState.count > 0
            onPulled: screenState.reload()

            Item { width: 1; height: 80 }

            Row {
                objectName: "manageReelsTotals"
                x: page.side
                width: page.width - 2 * page.side
                visible: screenState.showTotals
                layoutDirection: Qt.RightToLeft
                spacing: 10

                ManageStatCard {
                    objectName: "manageReelsTotalReels"
                    width: (parent.width - 20) / 3
                    glyph: 0xE7D4
                    value: screenState.reelsTotal
                    label: "کل ریلز"
                }
                ManageStatCard {
                    objectName: "manageReelsTotalLikes"
                    width: (parent.width - 20) / 3
                    glyph: 0xE9A1
                    value: screenState.likesTotal
                    label: "کل لایک‌ها"
                }
                ManageStatCard {
                    objectName: "manageReelsTotalViews"
                    width: (parent.width - 20) / 3
                    glyph: 0xE725
                    value: screenState.viewsTotal
                    label: "کل بازدید"
                }
            }
            Item { width: 1; height: screenState.showTotals ? 16 : 0 }

            SkeletonManageList {
                objectName: "manageReelsSkeleton"
                width: parent.width
                height: 300
                visible: screenState.loading && screenState.count === 0
            }
            Item {
                objectName: "manageReelsError"
                width: parent.width
                height: 300
                visible: !screenState.loading && screenState.error.length > 0

                Text {
                    objectName: "manageReelsErrorText"
                    anchors.centerIn: parent
                    width: parent.width - 64
                    text: screenState.error
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "#8A8A8A"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                }
            }
            Item {
                objectName: "manageReelsEmpty"
                width: parent.width
                height: 400
                visible: !screenState.loading && screenState.error.length === 0 && screenState.count === 0

                Column {
                    anchors.centerIn: parent
                    spacing: 14

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 0xF42B
                        size: 56
                        color: "#666666"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "هنوز ریلی نساخته‌اید"
                        textFormat: Text.PlainText
                        color: "#B0B0B0"
                        font.family: Theme.persianFamily
                        font.pixelSize: 15
                        font.weight: 700
                    }
                }
            }
            Flow {
                objectName: "manageReelsGrid"
                x: page.side
                width: page.width - 2 * page.side
                visible: screenState.count > 0 && screenState.error.length === 0
                layoutDirection: Qt.RightToLeft
                spacing: page.gap

                Repeater {
                    model: screenState.tiles

                    delegate: Item {
                        id: cell

                        required property int index
                        required property real reelId
                        required property string localCover
                        required property string coverUrl
                        required property string videoUrl
                        required property bool published
                        required property string timeAgo
                        required property string likesText
                        required property string viewsText

                        objectName: "manage-reel-" + cell.reelId
                        width: page.tileWidth
                        height: page.tileHeight

                        HoverLift {
                            anchors.fill: parent
                            liftScale: 1.025
                            lift: 0.018
                            shadowRadius: 18

                            ManageReelTile {
                                anchors.fill: parent
                                reelId: cell.reelId
                                localCover: cell.localCover
                                coverUrl: cell.coverUrl
                                videoUrl: cell.videoUrl
                                published: cell.published
                                timeAgo: cell.timeAgo
                                likesText: cell.likesText
                                viewsText: cell.viewsText
                                onViewTapped: screenState.view(cell.index)
                                onEditTapped: screenState.edit(cell.index)
                                onDeleteTapped: screenState.askDelete(cell.index)
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 100 }
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "مدیریت ریلز"
        onBack: screenState.back()
        trailingItems: Rectangle {
            objectName: "manageReelsNew"
            width: newRow.implicitWidth + 24
            height: 36
            radius: 18
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#C4B0FD" }
                GradientStop { position: 0.45; color: "#A78BFA" }
                GradientStop { position: 1; color: "#7C3AED" }
            }

            Row {
                id: newRow

                anchors.centerIn: parent
                layoutDirection: Qt.RightToLeft
                spacing: 6

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: 0xEE7F
                    size: 14
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "ريل جدید"
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                    font.weight: 700
                }
            }
            TapHandler {
                onTapped: screenState.createReel()
            }
        }
    }

    ConfirmRemoveDialog {
        anchors.fill: parent
        z: 10
        namePrefix: "manageReelsDelete"
        danger: true
        open: screenState.deleteDialogOpen
        heading: "حذف ریل"
        question: "مطمئن هستید این ریل حذف شود؟"
        confirmText: "حذف"
        onAnswered: confirmed => screenState.answerDelete(confirmed)
    }
}
