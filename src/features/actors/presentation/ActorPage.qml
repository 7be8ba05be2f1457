import QtQuick
import Nivra

// The actor page (route "/actor"): placeholder while the first load runs, an error view with
// retry, or the header, facts, biography and titles under the pinned bar with the heart.
// Behaviour lives in ActorPageState.
Rectangle {
    id: page

    objectName: "actorPage"

    property var actorId
    readonly property alias pageState: actorState

    color: Theme.background
    // Laid out left to right; the app's right-to-left mirroring turns it round. The sections
    // are drawn physically and switch the mirroring off for themselves.

    ActorPageState {
        id: actorState

        actorId: page.actorId
    }

    SkeletonActorPage {
        objectName: "actorSkeleton"
        anchors.fill: parent
        visible: actorState.loading && !actorState.hasRecord
    }

    Column {
        objectName: "actorError"
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 420)
        visible: !actorState.loading && !actorState.hasRecord
        spacing: 14

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: 58517
            size: 48
            color: "#666666"
        }
        Text {
            objectName: "actorErrorText"
            width: parent.width
            text: actorState.error.length > 0 ? actorState.error : "اطلاعات یافت نشد"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: "#B0B0B0"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
        Rectangle {
            objectName: "actorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: retryText.implicitWidth + 40
            height: 44
            radius: 14
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#C4B0FD" }
                GradientStop { position: 0.45; color: "#A78BFA" }
                GradientStop { position: 1; color: "#7C3AED" }
            }

            Text {
                id: retryText

                anchors.centerIn: parent
                text: "تلاش مجدد"
                textFormat: Text.PlainText
                color: "black"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.weight: 700
            }
            TapHandler {
                onTapped: actorState.retry()
            }
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: !actorState.hasRecord
        title: ""
        onBack: actorState.back()
    }

    AmbientPage {
        anchors.fill: parent
        visible: actorState.hasRecord

        Flickable {
            id: scroll

            objectName: "actorScroll"
            anchors.fill: parent
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: column.height
            onContentYChanged: actorState.setScrollOffset(Math.max(0, scroll.contentY))

            Column {
                id: column

                width: scroll.width
                spacing: 18

                ActorHeroHeader {
                    width: parent.width
                    backdropUrl: actorState.backdropUrl
                    avatarUrl: actorState.avatarUrl
                    name: actorState.name
                    nameEn: actorState.nameEn
                    avatarScale: actorState.avatarScale
                }
                ActorStatsCard {
                    x: Kit.contentPadding(page.width)
                    width: parent.width - 2 * x
                    columns: actorState.statColumns
                }
                ActorBioCard {
                    x: Kit.contentPadding(page.width)
                    width: parent.width - 2 * x
                    bio: actorState.bio
                }
                ActorMoviesGrid {
                    width: parent.width
                    windowWidth: page.width
                    titles: actorState.titles
                    countText: actorState.titleCountText
                    onOpenMovie: index => actorState.openMovie(index)
                }
            }
        }

        ActorAppBar {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            name: actorState.name
            barOpacity: actorState.appBarOpacity
            favourite: actorState.favourite
            pending: actorState.favouritePending
            onBack: actorState.back()
            onToggle: actorState.toggleFavourite()
        }
    }
}
