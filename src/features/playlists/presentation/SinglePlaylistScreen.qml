pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// "/single-playlist": one playlist's cover, counts, description, owner and titles, with the
// heart and, for its owner, the edit button. Behaviour lives in SinglePlaylistScreenState.
Rectangle {
    id: page

    objectName: "singlePlaylistScreen"

    // The route argument: an integer, or a text the state parses.
    property var playlistId
    readonly property alias pageState: st
    readonly property bool desktop: page.width >= 800
    readonly property real side: page.desktop ? 32 : 18
    readonly property real cardWidth: page.desktop ? Math.min(720, page.width - 2 * page.side) : page.width - 2 * page.side
    readonly property real gridPadding: page.width > 1600 ? 48 : page.width > 1200 ? 40 : page.width > 900 ? 28 : 20
    readonly property int columns: st.posterColumns(page.width)
    readonly property real cellWidth: (page.width - 2 * page.gridPadding - (page.columns - 1) * 10) / page.columns

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    SinglePlaylistScreenState {
        id: st

        playlistId: page.playlistId
        onHeartPulse: heartPulse.restart()
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        SkeletonPlaylistRows {
            objectName: "singlePlaylistSkeleton"
            anchors.left: parent.left
            anchors.right: parent.right
            topInset: 80
            count: 5
            visible: st.status === SinglePlaylistScreenState.Loading
        }

        Column {
            objectName: "singlePlaylistError"
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 14
            visible: st.status === SinglePlaylistScreenState.Error

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 58517
                size: 48
                color: "#757575"
            }
            Text {
                objectName: "singlePlaylistErrorText"
                width: parent.width
                text: st.error
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            MetallicButton {
                objectName: "singlePlaylistRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 44
                label: "تلاش مجدد"
                onTapped: st.reload()
            }
        }

        KitPullFlickable {
            id: flick

            objectName: "singlePlaylistPage"
            anchors.fill: parent
            visible: st.status === SinglePlaylistScreenState.Ready
            onPulled: st.reload()

            Item {
                width: 1
                height: 76
            }

            // The cover, or the soft disc while there is no picture to show.
            Item {
                x: (page.width - width) / 2
                width: page.desktop ? Math.min(360, page.width - 2 * page.side) : page.width - 2 * page.side
                height: width * 9 / 16

                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#1C1C22" }
                        GradientStop { position: 1; color: "#0C0C0F" }
                    }
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.08)
                }
                PlaylistCoverArt {
                    objectName: "singlePlaylistCoverArt"
                    anchors.fill: parent
                    visible: !cover.ready
                }
                RoundedImage {
                    id: cover

                    objectName: "singlePlaylistCover"
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: 21
                    decodeWidth: 400
                    url: st.coverUrl
                }
            }

            Item {
                width: 1
                height: 16
            }

            Rectangle {
                objectName: "singlePlaylistTitleCard"
                x: (page.width - width) / 2
                width: page.cardWidth
                height: titleColumn.implicitHeight + 32
                radius: 20
                color: Theme.card
                border.width: 0.6
                border.color: Theme.border

                Column {
                    id: titleColumn

                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8

                    Text {
                        objectName: "singlePlaylistName"
                        width: parent.width
                        text: st.name
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 20
                        font.weight: 800
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        layoutDirection: Qt.RightToLeft
                        spacing: 8

                        Text {
                            objectName: "singlePlaylistItems"
                            text: st.itemsText
                            textFormat: Text.PlainText
                            color: "#B0B0B0"
                            font.family: Theme.persianFamily
                            font.pixelSize: 13
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 4
                            height: 4
                            radius: 2
                            color: "#757575"
                        }
                        Text {
                            objectName: "singlePlaylistLikes"
                            text: st.likesText
                            textFormat: Text.PlainText
                            color: "#B0B0B0"
                            font.family: Theme.persianFamily
                            font.pixelSize: 13
                        }
                    }
                }
            }

            Item {
                width: 1
                height: 12
            }

            Rectangle {
                objectName: "singlePlaylistBio"
                x: (page.width - width) / 2
                width: page.cardWidth
                height: visible ? bioText.implicitHeight + 28 : 0
                visible: st.bio.length > 0
                radius: 20
                color: Theme.card
                border.width: 0.6
                border.color: Theme.border

                Text {
                    id: bioText

                    x: 16
                    y: 14
                    width: parent.width - 32
                    text: st.bio
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "#D0D0D0"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                    lineHeight: 1.3
                }
            }

            Item {
                width: 1
                height: st.bio.length > 0 ? 12 : 0
            }

            Rectangle {
                id: ownerCard

                objectName: "singlePlaylistOwner"
                x: (page.width - width) / 2
                width: page.cardWidth
                height: 72
                radius: 20
                color: ownerArea.containsMouse && st.ownerOpens ? "#1A1A1F" : Theme.card
                border.width: 0.6
                border.color: Theme.border

                Item {
                    id: avatar

                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44

                    VioletBox {
                        anchors.fill: parent
                        radius: 22
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: st.ownerAvatarUrl.length === 0
                        text: st.ownerInitial
                        textFormat: Text.PlainText
                        color: "black"
                        font.family: Theme.persianFamily
                        font.pixelSize: 18
                        font.weight: 800
                    }
                    RoundedImage {
                        objectName: "singlePlaylistOwnerAvatar"
                        anchors.fill: parent
                        radius: 22
                        decodeWidth: 88
                        url: st.ownerAvatarUrl
                    }
                }
                Row {
                    anchors.right: avatar.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    layoutDirection: Qt.RightToLeft
                    spacing: 4

                    Text {
                        objectName: "singlePlaylistOwnerName"
                        width: Math.min(implicitWidth, ownerCard.width - 44 - 26 - 110)
                        text: st.ownerName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 15
                        font.weight: 700
                    }
                    VerifiedTick {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: st.ownerVerified
                        size: 14
                    }
                }
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    layoutDirection: Qt.RightToLeft
                    spacing: 6

                    Text {
                        text: "سازنده"
                        textFormat: Text.PlainText
                        color: "#9E9E9E"
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                    }
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 57486
                        size: 12
                        color: "#9E9E9E"
                    }
                }
                MouseArea {
                    id: ownerArea

                    anchors.fill: parent
                    enabled: st.ownerOpens
                    hoverEnabled: true
                    cursorShape: st.ownerOpens ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: st.openOwner()
                }
            }

            Item {
                width: 1
                height: 12
            }

            SectionHeader {
                width: page.width
                title: "فیلم‌های این پلی‌لیست"
            }

            Item {
                width: page.width
                height: emptyText.visible ? 200 : titleGrid.height

                Text {
                    id: emptyText

                    objectName: "singlePlaylistNoTitles"
                    anchors.centerIn: parent
                    visible: st.titleCount === 0
                    text: "هنوز فیلمی در این پلی‌لیست نیست"
                    textFormat: Text.PlainText
                    color: "#9E9E9E"
                    font.family: Theme.persianFamily
                    font.pixelSize: 14
                }
                Grid {
                    id: titleGrid

                    objectName: "singlePlaylistTitles"
                    x: page.gridPadding
                    width: page.width - 2 * page.gridPadding
                    columns: page.columns
                    spacing: 10
                    layoutDirection: Qt.RightToLeft
                    visible: !emptyText.visible

                    Repeater {
                        model: st.titles

                        delegate: Item {
                            id: cell

                            required property int index
                            required property var movie

                            objectName: "singlePlaylistTitle" + cell.index
                            width: page.cellWidth
                            height: page.cellWidth / 0.585

                            PosterCard {
                                anchors.fill: parent
                                movie: cell.movie
                                cardWidth: page.cellWidth
                                cardHeight: page.cellWidth * 1.5
                                liftOnHover: true
                                fillCell: true
                                onTapped: st.openTitle(cell.index)
                            }
                        }
                    }
                }
            }

            Item {
                width: 1
                height: 100
            }
        }
    }

    FloatingAppBar {
        id: bar

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "پلی‌لیست"
        onBack: st.back()
    }
    // The bar's trailing buttons: the owner's edit, then the heart.
    Row {
        x: 16
        y: 8
        height: 40
        spacing: 8
        visible: st.status === SinglePlaylistScreenState.Ready

        AppBarIconButton {
            objectName: "singlePlaylistLike"
            size: 40
            active: st.liked

            KitIcon {
                id: heart

                objectName: "singlePlaylistHeart"
                anchors.centerIn: parent
                glyph: 59809
                solid: st.liked
                size: 22
                color: st.liked ? "black" : "white"
            }
            onTapped: st.toggleLike()
        }
        AppBarIconButton {
            objectName: "singlePlaylistEdit"
            visible: st.isOwner
            size: 40
            glyph: 59077
            onTapped: st.edit()
        }
    }
    SequentialAnimation {
        id: heartPulse

        NumberAnimation { target: heart; property: "scale"; from: 1.0; to: 1.4; duration: 158; easing.type: Easing.OutCubic }
        NumberAnimation { target: heart; property: "scale"; from: 1.4; to: 0.85; duration: 135; easing.type: Easing.InOutCubic }
        NumberAnimation { target: heart; property: "scale"; from: 0.85; to: 1.0; duration: 157; easing.type: Easing.OutElastic }
    }
}
