pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// "/public-profile": one user's profile (the signed-in user's own too). The header folds away
// as the page scrolls, the tab bar pins under the app bar, and the sheets (menu, unfollow
// confirmation, follow lists) and the avatar viewer open above it. Behaviour lives in
// PublicProfileScreenState.
Item {
    id: page

    // From the route; 0 or absent: no valid user.
    property double userId: 0
    readonly property alias profileState: profile
    readonly property real margin: 32
    readonly property real cardWidth: Math.min(560, page.width - 2 * page.margin)
    // The entrance (0..1 over 1100 ms) and the fade of the tab contents (0..1 over 380 ms).
    property real stagger: 1
    property real tabFade: 1

    objectName: "publicProfileScreen"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    PublicProfileScreenState {
        id: profile

        userId: page.userId
        onEntranceRequested: entrance.restart()
        onTabFadeRequested: tabFadeIn.restart()
        onFollowListRequested: (listUserId, followers) => {
            page.openedSheet = followListComponent.createObject(page, { userId: listUserId, followers: followers });
            page.openedSheet.openSheet(null);
        }
        onAvatarViewerRequested: url => viewer.show(url)
    }

    NumberAnimation {
        id: entrance

        target: page
        property: "stagger"
        from: 0
        to: 1
        duration: 1100
    }
    NumberAnimation {
        id: tabFadeIn

        target: page
        property: "tabFade"
        from: 0
        to: 1
        duration: 380
    }

    // The part of the entrance between `from` and `to`, eased: 0 before, 1 after.
    function phase(from, to) {
        const t = Math.max(0, Math.min(1, (page.stagger - from) / (to - from)));
        return 1 - Math.pow(1 - t, 3);
    }
    readonly property real entranceOpacity: Math.min(1, page.stagger / 0.3)

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    SkeletonPublicProfile {
        objectName: "publicProfileSkeleton"
        anchors.fill: parent
        anchors.topMargin: 70
        visible: profile.status === PublicProfileScreenState.Loading
    }

    Column {
        objectName: "publicProfileError"
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 48)
        spacing: 14
        visible: profile.status === PublicProfileScreenState.Error

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: 58517
            size: 40
            color: Theme.textMuted
        }
        Text {
            objectName: "publicProfileErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: profile.statusText
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.persianFamily
            font.pixelSize: 15
        }
        MetallicButton {
            objectName: "publicProfileRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 46
            label: "تلاش مجدد"
            onTapped: profile.retry()
        }
    }

    AmbientPage {
        objectName: "publicProfileLoaded"
        anchors.fill: parent
        visible: profile.status === PublicProfileScreenState.Ready
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        Flickable {
            id: flick

            objectName: "publicProfileScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.height
            boundsBehavior: Flickable.DragOverBounds
            onContentYChanged: profile.setScrollOffset(flick.contentY)

            Column {
                id: column

                width: flick.width

                Item {
                    width: 1
                    height: 70
                }

                // Avatar and name; folds away over the first 220 px of scrolling.
                Item {
                    id: header

                    readonly property real t: profile.headerCollapse

                    objectName: "publicProfileHeader"
                    width: parent.width
                    height: 124 + 48
                    opacity: (1 - header.t) * page.entranceOpacity
                    transform: [
                        Scale {
                            origin.x: header.width / 2
                            origin.y: 0
                            xScale: 1 - 0.55 * header.t
                            yScale: 1 - 0.55 * header.t
                        },
                        Translate { y: -130 * header.t + 24 * (1 - page.phase(0.1, 0.45)) }
                    ]

                    Item {
                        id: avatarBox

                        objectName: "publicProfileAvatar"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 124
                        height: 124

                        UserListAvatar {
                            anchors.fill: parent
                            size: 124
                            imageUrl: profile.avatarUrl
                            initial: profile.initial
                        }
                        TapHandler {
                            onTapped: profile.openAvatar()
                        }
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: avatarBox.bottom
                        anchors.topMargin: 12
                        layoutDirection: Qt.RightToLeft
                        spacing: 6

                        Text {
                            objectName: "publicProfileName"
                            width: Math.min(implicitWidth, page.width - 120)
                            text: profile.displayName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.textPrimary
                            font.family: Theme.persianFamily
                            font.pixelSize: 22
                            font.weight: Font.Bold
                        }
                        VerifiedTick {
                            objectName: "publicProfileVerified"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: profile.verified
                            size: 18
                        }
                    }
                }

                // Followers, the action button and following, in reading order right to left.
                Item {
                    objectName: "publicProfileActions"
                    width: parent.width
                    height: 76
                    opacity: page.entranceOpacity
                    transform: Translate { y: 24 * (1 - page.phase(0.3, 0.65)) }

                    Row {
                        anchors.centerIn: parent
                        width: page.cardWidth
                        layoutDirection: Qt.RightToLeft
                        spacing: 10

                        ProfileStatPill {
                            objectName: "publicProfileFollowers"
                            width: (parent.width - 20) / 3
                            value: profile.followersText
                            label: "دنبال‌کننده"
                            onTapped: profile.openFollowList(true)
                        }
                        Rectangle {
                            id: actionButton

                            objectName: "publicProfileAction"
                            width: (parent.width - 20) / 3
                            height: 52
                            anchors.verticalCenter: parent.verticalCenter
                            radius: 26
                            color: profile.actionHighlighted ? Theme.primary : Theme.darkBox
                            border.color: profile.actionHighlighted ? "transparent" : Theme.border
                            border.width: 1

                            Row {
                                anchors.centerIn: parent
                                layoutDirection: Qt.RightToLeft
                                spacing: 6

                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    glyph: profile.actionIcon
                                    size: 15
                                    color: profile.actionHighlighted ? Theme.onPrimary : Theme.textPrimary
                                }
                                Text {
                                    objectName: "publicProfileActionLabel"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: profile.actionLabel
                                    textFormat: Text.PlainText
                                    color: profile.actionHighlighted ? Theme.onPrimary : Theme.textPrimary
                                    font.family: Theme.persianFamily
                                    font.pixelSize: 14
                                    font.weight: Font.Bold
                                }
                            }
                            TapHandler {
                                onTapped: profile.tapAction()
                            }
                        }
                        ProfileStatPill {
                            objectName: "publicProfileFollowing"
                            width: (parent.width - 20) / 3
                            value: profile.followingText
                            label: "دنبال‌شده"
                            onTapped: profile.openFollowList(false)
                        }
                    }
                }

                // The teaser bar: no action.
                Item {
                    width: parent.width
                    height: 64
                    opacity: page.entranceOpacity
                    transform: Translate { y: 24 * (1 - page.phase(0.4, 0.75)) }

                    Rectangle {
                        objectName: "publicProfileTeaser"
                        anchors.centerIn: parent
                        width: page.cardWidth
                        height: 48
                        radius: 24
                        color: Theme.darkBox
                        border.color: Theme.border

                        Row {
                            anchors.centerIn: parent
                            width: parent.width - 32
                            layoutDirection: Qt.RightToLeft
                            spacing: 10

                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: 60597
                                size: 16
                                color: Theme.accentLight
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 60
                                horizontalAlignment: Text.AlignRight
                                text: "به‌زودی: موسیقی دلخواه خودت رو اینجا پخش کن"
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: Theme.textSecondary
                                font.family: Theme.persianFamily
                                font.pixelSize: 13
                            }
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: 61034
                                size: 16
                                color: Theme.textMuted
                            }
                        }
                    }
                }

                // Bio, username with its copy button, member since; each row only with a value.
                Item {
                    width: parent.width
                    height: bioCard.visible ? bioCard.height + 16 : 0
                    opacity: page.entranceOpacity
                    transform: Translate { y: 24 * (1 - page.phase(0.4, 0.75)) }

                    Rectangle {
                        id: bioCard

                        objectName: "publicProfileBioCard"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 8
                        width: page.cardWidth
                        height: bioRows.height + 24
                        radius: 20
                        color: Theme.card
                        border.color: Theme.border
                        visible: profile.bio.length > 0 || profile.username.length > 0 || profile.memberSince.length > 0

                        Column {
                            id: bioRows

                            x: 16
                            y: 12
                            width: parent.width - 32

                            PublicProfileInfoRow {
                                objectName: "publicProfileBioRow"
                                width: parent.width
                                visible: profile.bio.length > 0
                                glyph: 59983
                                label: "بیو"
                                value: profile.bio
                                maxLines: 3
                            }
                            ThinDivider {
                                width: parent.width
                                visible: profile.bio.length > 0 && (profile.username.length > 0 || profile.memberSince.length > 0)
                            }
                            PublicProfileInfoRow {
                                objectName: "publicProfileUsernameRow"
                                width: parent.width
                                visible: profile.username.length > 0
                                glyph: 57651
                                label: "نام کاربری"
                                value: "@" + profile.username
                                copyable: true
                                onCopyTapped: profile.copyLink()
                            }
                            ThinDivider {
                                width: parent.width
                                visible: profile.username.length > 0 && profile.memberSince.length > 0
                            }
                            PublicProfileInfoRow {
                                objectName: "publicProfileMemberSinceRow"
                                width: parent.width
                                visible: profile.memberSince.length > 0
                                glyph: 58124
                                label: "عضو شده در"
                                value: profile.memberSince
                            }
                        }
                    }
                }

                // Where the tab bar sits before it pins.
                Item {
                    id: tabSlot

                    width: parent.width
                    height: profile.contentVisible ? 68 : 0
                }

                // The selected tab's grid, or its empty notice.
                Item {
                    id: tabContent

                    readonly property int columns: profile.tab === 2 ? 6 : 5
                    readonly property real aspect: profile.tab === 0 ? 1.0 : (profile.tab === 1 ? 0.62 : 0.7)
                    readonly property var model: profile.tab === 0 ? profile.playlists : (profile.tab === 1 ? profile.reels : profile.watched)
                    readonly property real cellWidth: (width - 2 * page.margin - (columns - 1) * 8) / columns
                    readonly property int count: repeater.count

                    objectName: "publicProfileTabContent"
                    visible: profile.contentVisible
                    width: parent.width
                    height: visible ? (count > 0 ? grid.height + 16 : 200) : 0
                    opacity: page.tabFade

                    Grid {
                        id: grid

                        x: page.margin
                        y: 8
                        width: parent.width - 2 * page.margin
                        columns: tabContent.columns
                        spacing: 8
                        layoutDirection: Qt.RightToLeft

                        Repeater {
                            id: repeater

                            model: tabContent.model

                            delegate: Item {
                                id: cell

                                required property int index
                                required property string imageUrl
                                required property string title
                                required property string videoUrl
                                required property real progress
                                required property var titleCount
                                required property var likeCount

                                objectName: "publicProfileCell"
                                width: tabContent.cellWidth
                                height: tabContent.cellWidth / tabContent.aspect

                                PlaylistCard {
                                    anchors.fill: parent
                                    visible: profile.tab === 0
                                    cover: cell.imageUrl
                                    name: cell.title
                                    titleCount: cell.titleCount
                                    likeCount: cell.likeCount
                                    onTapped: profile.openPlaylist(cell.index)
                                }
                                PublicProfileTile {
                                    anchors.fill: parent
                                    visible: profile.tab !== 0
                                    imageUrl: cell.imageUrl
                                    videoUrl: cell.videoUrl
                                    title: cell.title
                                    progress: cell.progress
                                    onTapped: profile.tab === 1 ? profile.openReel(cell.index) : profile.openWatched(cell.index)
                                }
                            }
                        }
                    }
                    Column {
                        objectName: "publicProfileEmptyTab"
                        anchors.centerIn: parent
                        visible: tabContent.count === 0
                        spacing: 10

                        KitIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            glyph: 59447
                            size: 32
                            color: Theme.textMuted
                        }
                        Text {
                            text: "هنوز چیزی اینجا نیست"
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.family: Theme.persianFamily
                            font.pixelSize: 14
                        }
                    }
                }

                // A private account: the notice instead of the tabs.
                Column {
                    objectName: "publicProfilePrivate"
                    visible: !profile.contentVisible
                    width: parent.width
                    topPadding: 28
                    spacing: 10

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 60281
                        size: 40
                        color: Theme.textMuted
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "این حساب خصوصی است"
                        textFormat: Text.PlainText
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 17
                        font.weight: Font.Bold
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "برای دیدن محتوای این کاربر، درخواست دنبال کردن بفرست"
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                    }
                }

                Item {
                    width: 1
                    height: 120
                }
            }
        }

        // The tab bar: in its slot while that is below the app bar, pinned under it after.
        Rectangle {
            objectName: "publicProfileTabBarHolder"
            visible: profile.contentVisible
            width: parent.width
            height: 68
            y: Math.max(64, tabSlot.y - flick.contentY)
            color: y <= 64 ? "#0A0A0A" : "transparent"

            PublicProfileTabBar {
                anchors.centerIn: parent
                width: page.cardWidth
                height: 52
                selected: profile.tab
                onSelect: index => profile.selectTab(index)
            }
        }
    }

    FloatingAppBar {
        objectName: "publicProfileAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        title: ""
        onBack: profile.back()
    }
    // The menu button at the app bar's end (the left), once there is a profile to act on.
    AppBarIconButton {
        objectName: "publicProfileMenuButton"
        x: 16
        y: 8
        visible: profile.status === PublicProfileScreenState.Ready
        glyph: 60426
        size: 40
        onTapped: menuSheet.openSheet(null)
    }

    // The more-menu.
    PremiumSheet {
        id: menuSheet

        objectName: "publicProfileMenu"

        Column {
            width: parent.width

            PublicProfileMenuItem {
                objectName: "publicProfileShareItem"
                width: parent.width
                glyph: 61508
                label: "اشتراک‌گذاری پروفایل"
                onTapped: {
                    menuSheet.close();
                    profile.copyLink();
                }
            }
            ThinDivider { width: parent.width }
            PublicProfileMenuItem {
                objectName: "publicProfileCopyItem"
                width: parent.width
                glyph: 58684
                label: "کپی لینک پروفایل"
                onTapped: {
                    menuSheet.close();
                    profile.copyLink();
                }
            }
            ThinDivider { width: parent.width }
            PublicProfileMenuItem {
                objectName: "publicProfileReportItem"
                width: parent.width
                glyph: 59159
                label: "گزارش"
                destructive: true
                onTapped: {
                    menuSheet.close();
                    profile.report();
                }
            }
        }
    }

    // The unfollow confirmation.
    PremiumSheet {
        id: unfollowSheet

        objectName: "publicProfileUnfollowSheet"
        onClosed: profile.answerUnfollow(false)

        Column {
            width: parent.width
            spacing: 14

            ModalHeader {
                width: parent.width
                title: "آیا می‌خواهید دنبال کردن را لغو کنید؟"
            }
            Text {
                objectName: "publicProfileUnfollowText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: profile.unfollowText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            Row {
                width: parent.width
                layoutDirection: Qt.RightToLeft
                spacing: 12

                MetallicButton {
                    objectName: "publicProfileUnfollowKeep"
                    width: (parent.width - 12) / 2
                    height: 48
                    cornerRadius: 16
                    primary: false
                    label: "خیر، ادامه دهم"
                    onTapped: profile.answerUnfollow(false)
                }
                MetallicButton {
                    objectName: "publicProfileUnfollowConfirm"
                    width: (parent.width - 12) / 2
                    height: 48
                    cornerRadius: 16
                    primary: true
                    label: "بله، دنبال کردن را لغو کن"
                    onTapped: profile.answerUnfollow(true)
                }
            }
        }
    }

    Connections {
        target: profile

        function onFollowChanged() {
            if (profile.unfollowDialogOpen && !unfollowSheet.visible)
                unfollowSheet.openSheet(null);
            else if (!profile.unfollowDialogOpen && unfollowSheet.visible)
                unfollowSheet.close();
        }
    }

    // The follow lists: a new sheet for every opening, destroyed once closed.
    property PremiumSheet openedSheet: null

    Component {
        id: followListComponent

        FollowListSheet {
            id: followSheet

            areaHeight: 320
            nameFromUsername: true
            onClosed: followSheet.destroy()
        }
    }

    PublicProfileAvatarViewer {
        id: viewer

        anchors.fill: parent
        z: 20
        sourceItem: avatarBox
    }
}
