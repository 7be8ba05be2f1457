pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// Tab 3, the signed-in user's own profile: the header with the avatar and the counts, the
// friend search, the username and bio boxes, the pinned tab bar and the selected tab's
// content, with the settings and download buttons floating above. Pulling the page down
// reloads it. Behaviour lives in ProfileScreenState.
Item {
    id: page

    objectName: "profileScreen"

    // The shell keeps this tab alive while others show: the state, the scroll position and
    // the selected tab survive a tab switch.
    readonly property bool keepAlive: true
    readonly property alias profileState: profile
    readonly property real margin: Kit.contentPadding(page.width)
    // A desktop window has no system bar over its content.
    readonly property real topInset: 0
    // The shell's navigation bar floats over the top of a wide window: the header starts below
    // it and the tab bar pins under it.
    readonly property real shellBar: Kit.useDesktopLayout(page.width) ? 84 : 0

    // The selected tab's content is built with the first screen, at once; the two hidden ones
    // after the page's first frame, in the background. A tab chosen before its content's turn is
    // built at once. The source is given only then: a loader given its source while inactive
    // loses the initial properties (Qt 6.4).
    function buildSection(section: Loader, shown: bool, due: bool, url: string, name: string) {
        // A hidden tab still being built in the background when it is chosen is built again
        // at once, in the foreground, rather than shown empty until the background build ends.
        if (section.status === Loader.Loading && shown)
            section.source = "";
        if (section.status !== Loader.Null || !due)
            return;
        section.asynchronous = !shown;
        section.setSource(url, { objectName: name, profile: profile, margin: page.margin });
    }
    function sectionDone(section: Loader, index: int) {
        if (section.status === Loader.Ready || section.status === Loader.Error)
            profile.staging.sectionBuilt(index);
    }

    ProfileScreenState {
        id: profile

        staging.sectionCount: 3
    }
    StagedPlanner {
        staging: profile.staging
        sections: [cwSection, activitiesSection, playlistsSection]
        ready: !profile.showSkeleton && page.width > 0 && page.height > 0
        // From the top of the tabs' contents, about a row beyond the first screen.
        reach: flick.contentY + flick.height + 300 - (tabSlot.y + tabSlot.height)
    }

    onWidthChanged: profile.windowResized(page.width, page.height)
    onHeightChanged: profile.windowResized(page.width, page.height)
    Component.onCompleted: profile.windowResized(page.width, page.height)

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: page.visible && !profile.showSkeleton
        onActivated: profile.refresh()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    ProfileSkeleton {
        objectName: "profileSkeleton"
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        visible: profile.showSkeleton
        topInset: Math.max(page.topInset, page.shellBar - 60)
        margin: page.margin
        pageWidth: page.width
    }

    Item {
        id: body

        anchors.fill: parent
        visible: !profile.showSkeleton
        // Every position below is physical (the first count, box, tab and tile stand at the
        // right); reading order inside rows is set per row.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        AmbientDecor {
            objectName: "profileAmbient"
            anchors.fill: parent
            intensity: 0.8
            zones: ["topLeft", "bottomRight"]
        }

        KitPullFlickable {
            id: flick

            objectName: "profileList"
            anchors.fill: parent
            refreshing: profile.refreshing
            flickableDirection: Flickable.VerticalFlick
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
            onPulled: profile.refresh()

            Item {
                width: 1
                height: Math.max(page.topInset + 64, page.shellBar + 8)
            }

            // Header: the avatar and the name.
            Item {
                id: avatar

                objectName: "profileAvatar"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 124
                height: 124

                VioletBox {
                    anchors.fill: parent
                    radius: width / 2
                }
                Text {
                    objectName: "profileAvatarLetter"
                    anchors.centerIn: parent
                    visible: profile.avatarUrl.length === 0 || !picture.ready
                    text: profile.avatarLetter
                    textFormat: Text.PlainText
                    color: "black"
                    font.family: Theme.persianFamily
                    font.pixelSize: 46
                    font.weight: Font.Bold
                }
                RoundedImage {
                    id: picture

                    anchors.fill: parent
                    radius: width / 2
                    decodeWidth: 256
                    url: profile.avatarUrl
                    visible: profile.avatarUrl.length > 0 && ready
                }
            }
            Item {
                width: 1
                height: 14
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                layoutDirection: Qt.RightToLeft
                spacing: 6

                Text {
                    objectName: "profileName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, flick.width - 2 * page.margin - 26)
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
                    objectName: "profileVerified"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: profile.verified
                    size: 20
                }
            }
            Item {
                width: 1
                height: 20
            }

            // The four counts, followers at the right.
            Row {
                id: counts

                x: page.margin
                width: flick.width - 2 * page.margin
                layoutDirection: Qt.RightToLeft
                spacing: 10

                readonly property real pillWidth: (width - 3 * spacing) / 4

                ProfileStatPill {
                    objectName: "followersPill"
                    width: counts.pillWidth
                    value: profile.followersText
                    label: "دنبال‌کننده"
                    onTapped: profile.openFollowers()
                }
                ProfileStatPill {
                    objectName: "followingPill"
                    width: counts.pillWidth
                    value: profile.followingText
                    label: "دنبال‌شده"
                    onTapped: profile.openFollowing()
                }
                ProfileStatPill {
                    objectName: "reelsPill"
                    width: counts.pillWidth
                    value: profile.reelsText
                    label: "ریلزها"
                    onTapped: profile.openReels()
                }
                ProfileStatPill {
                    objectName: "playlistsPill"
                    width: counts.pillWidth
                    value: profile.playlistsText
                    label: "پلی‌لیست"
                    onTapped: profile.openPlaylistManager()
                }
            }
            Item {
                width: 1
                height: 20
            }

            // Friend search.
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(540, flick.width - 2 * page.margin)
                spacing: 8

                Rectangle {
                    width: parent.width
                    height: 50
                    radius: 16
                    color: Qt.rgba(1, 1, 1, 0.05)
                    border.width: 1
                    border.color: searchField.activeFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.07)

                    KitIcon {
                        id: searchGlyph

                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xF015
                        size: 17
                        color: Theme.textMuted
                    }
                    TextField {
                        id: searchField

                        objectName: "friendSearchField"
                        anchors.right: searchGlyph.left
                        anchors.rightMargin: 8
                        anchors.left: searchButton.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        placeholderText: "جستجوی دوستان..."
                        placeholderTextColor: Theme.textMuted
                        color: Theme.textPrimary
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                        horizontalAlignment: TextInput.AlignRight
                        background: null
                        onAccepted: profile.searchFriend(searchField.text)
                    }
                    Rectangle {
                        id: searchButton

                        objectName: "friendSearchButton"
                        anchors.left: parent.left
                        anchors.leftMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        width: 38
                        height: 38
                        radius: 12
                        color: Theme.accent

                        KitIcon {
                            anchors.centerIn: parent
                            glyph: 0xE08F
                            size: 16
                            color: "black"
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: profile.searchFriend(searchField.text)
                        }
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "با جستجوی نام کاربری دوستت رو پیدا کن"
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
            }
            Item {
                width: 1
                height: 18
            }

            // Username and bio.
            Row {
                id: boxes

                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(860, flick.width - 2 * page.margin)
                layoutDirection: Qt.RightToLeft
                spacing: 12

                readonly property real boxWidth: (width - spacing) / 2
                readonly property real boxHeight: Math.max(usernameBox.implicitHeight, bioBox.implicitHeight)

                ProfileInfoBox {
                    id: usernameBox

                    objectName: "usernameBox"
                    width: boxes.boxWidth
                    height: boxes.boxHeight
                    label: "یوزرنیم"
                    value: profile.usernameText
                    valueColor: Theme.accent
                    maxLines: 1
                    glyph: 0xE53C
                    onIconTapped: profile.copyUsername()
                }
                ProfileInfoBox {
                    id: bioBox

                    objectName: "bioBox"
                    width: boxes.boxWidth
                    height: boxes.boxHeight
                    label: "بیوگرافی"
                    value: profile.bio.length > 0 ? profile.bio : "هنوز بیوگرافی نداری"
                    valueColor: profile.bio.length > 0 ? Theme.textPrimary : Theme.textMuted
                    maxLines: 2
                }
            }

            // The tab bar's place; the bar itself is drawn above, pinned once it reaches
            // the top.
            Item {
                id: tabSlot

                width: flick.width
                height: 68
            }

            // The three tabs' contents, in stages (see buildSection()).
            Loader {
                id: cwSection

                readonly property bool shown: profile.tab === 0
                // The chosen tab is built at once; a hidden one waits for the rest's turn.
                readonly property bool due: cwSection.shown || (0 < profile.staging.dueSections && profile.staging.restMayBuild)

                function build() {
                    page.buildSection(cwSection, cwSection.shown, cwSection.due, "qrc:/Nivra/ProfileMediaGrid.qml", "profileMediaGrid");
                }

                width: flick.width
                visible: cwSection.shown
                onShownChanged: cwSection.build()
                onDueChanged: cwSection.build()
                onStatusChanged: page.sectionDone(cwSection, 0)
                onLoaded: {
                    const tab = cwSection.item as ProfileMediaGrid;
                    tab.margin = Qt.binding(() => page.margin);
                }
            }
            Loader {
                id: activitiesSection

                readonly property bool shown: profile.tab === 1
                // The chosen tab is built at once; a hidden one waits for the rest's turn.
                readonly property bool due: activitiesSection.shown || (1 < profile.staging.dueSections && profile.staging.restMayBuild)

                function build() {
                    page.buildSection(activitiesSection, activitiesSection.shown, activitiesSection.due, "qrc:/Nivra/ProfileActivitiesGrid.qml", "profileActivities");
                }

                width: flick.width
                visible: activitiesSection.shown
                onShownChanged: activitiesSection.build()
                onDueChanged: activitiesSection.build()
                onStatusChanged: page.sectionDone(activitiesSection, 1)
                onLoaded: {
                    const tab = activitiesSection.item as ProfileActivitiesGrid;
                    tab.margin = Qt.binding(() => page.margin);
                    tab.requestTapped.connect(page.openRequestSheet);
                }
            }
            Loader {
                id: playlistsSection

                readonly property bool shown: profile.tab === 2
                // The chosen tab is built at once; a hidden one waits for the rest's turn.
                readonly property bool due: playlistsSection.shown || (2 < profile.staging.dueSections && profile.staging.restMayBuild)

                function build() {
                    page.buildSection(playlistsSection, playlistsSection.shown, playlistsSection.due, "qrc:/Nivra/ProfilePlaylistsRow.qml", "profilePlaylists");
                }

                width: flick.width
                visible: playlistsSection.shown
                onShownChanged: playlistsSection.build()
                onDueChanged: playlistsSection.build()
                onStatusChanged: page.sectionDone(playlistsSection, 2)
                onLoaded: {
                    const tab = playlistsSection.item as ProfilePlaylistsRow;
                    tab.margin = Qt.binding(() => page.margin);
                }
            }

            Item {
                width: 1
                height: 130
            }
        }

        // Once pinned, the bar and the band above it are opaque, so the page never shows
        // through around the shell's navigation bar.
        Rectangle {
            objectName: "profileTabBand"
            width: parent.width
            height: tabHeader.y
            visible: tabHeader.pinned && height > 0
            color: "#0A0A0A"
        }
        Rectangle {
            id: tabHeader

            readonly property bool pinned: tabSlot.y - flick.contentY <= page.shellBar

            objectName: "profileTabHeader"
            y: Math.max(page.shellBar, tabSlot.y - flick.contentY)
            width: parent.width
            height: 68
            color: tabHeader.pinned ? "#0A0A0A" : "transparent"

            ProfileTabBar {
                objectName: "profileTabBar"
                anchors.fill: parent
                anchors.leftMargin: page.margin
                anchors.rightMargin: page.margin
                anchors.topMargin: 16
                anchors.bottomMargin: 12
                currentIndex: profile.tab
                onSelected: index => profile.tab = index
            }
        }

        // The floating buttons: settings at the top left, downloads at the top right.
        Item {
            objectName: "profileSettingsButton"
            x: page.margin
            y: page.topInset + 22
            width: settingsLabel.implicitWidth + 32
            height: 38

            ShellFrostedPill {
                anchors.fill: parent
                backdrop: flick
                fill: Qt.rgba(0.08, 0.08, 0.08, 0.72)
            }
            Text {
                id: settingsLabel

                anchors.centerIn: parent
                text: "تنظیمات"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: profile.openSettings()
            }
        }
        Item {
            objectName: "downloadButton"
            x: parent.width - width - Math.min(page.margin, page.topInset + 22)
            y: page.topInset + 22
            width: 42
            height: 42

            VioletBox {
                anchors.fill: parent
                radius: width / 2
            }
            KitIcon {
                anchors.centerIn: parent
                glyph: 0xE67E
                size: 18
                color: "black"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: profile.openDownloads()
            }
        }
    }

    ConfirmRemoveDialog {
        anchors.fill: parent
        z: 10
        namePrefix: "profileCwRemove"
        open: profile.removeDialogOpen
        heading: "حذف از ادامه تماشا"
        question: profile.removeDialogText
        confirmText: "حذف کن"
        onAnswered: confirmed => profile.answerRemoveDialog(confirmed)
    }

    // The title request sheet: a new one for every opening, so it starts empty with "فیلم"
    // chosen, and destroyed once closed.
    property ProfileRequestSheet requestSheet: null

    function openRequestSheet() {
        if (page.requestSheet)
            return;
        page.requestSheet = requestSheetComponent.createObject(page);
        page.requestSheet.openSheet(null);
    }

    // The friend search's results and the follow lists: like the request sheet, a new sheet for
    // every opening, destroyed once closed.
    Connections {
        target: profile

        function onFriendSearchCleared() {
            searchField.text = "";
        }
        function onSimilarUsersFound() {
            page.openedSheet = similarUsersComponent.createObject(page, { rows: profile.similarUsers });
            page.openedSheet.openSheet(null);
        }
        function onFollowListRequested(userId, followers) {
            page.openedSheet = followListComponent.createObject(page, { userId: userId, followers: followers });
            page.openedSheet.openSheet(null);
        }
    }
    // The sheet just made, until it is open.
    property PremiumSheet openedSheet: null

    Component {
        id: similarUsersComponent

        ProfileSimilarUsersSheet {
            id: similarSheet

            onUserChosen: userId => profile.openSimilarUser(userId)
            onClosed: similarSheet.destroy()
        }
    }

    Component {
        id: followListComponent

        FollowListSheet {
            id: followSheet

            areaHeight: 300
            onClosed: followSheet.destroy()
        }
    }

    Component {
        id: requestSheetComponent

        ProfileRequestSheet {
            id: sheet

            onClosed: {
                page.requestSheet = null;
                sheet.destroy();
            }
        }
    }
}
