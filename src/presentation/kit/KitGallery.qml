import QtQuick
import Nivra

// Every component of the design kit side by side (rendered by nivra-shot --component KitGallery).
Rectangle {
    id: root

    readonly property var sampleMovies: [
        { "id": 1, "title": "Interstellar", "poster_url": "", "imdb_score": "8.7", "genre": "علمی تخیلی", "year": "2014", "description": "گروهی از کاوشگران از یک کرمچاله عبور می‌کنند تا آینده بشر را نجات دهند." },
        { "id": 2, "title": "شب‌های روشن", "poster_url": "", "genre": "درام", "year": "", "release_date": "2003-05-01" },
        { "id": 3, "title": "Spirited Away", "poster_url": "", "imdb_score": "7.3", "genre": "انیمه", "year": "2001" },
        { "id": 4, "title": "A very long title that surely will not fit in the card", "poster_url": "", "imdb_score": "", "genre": "", "year": "1999" },
        { "id": 5, "title": "Dune", "poster_url": "file:///etc/passwd", "imdb_score": "8.0", "genre": "ماجراجویی", "year": "2021" },
        { "id": 6, "title": "Parasite", "poster_url": "", "imdb_score": "8.5", "genre": "هیجانی", "year": "2019" }
    ]

    width: 1600
    height: 3700
    color: Theme.windowBackground

    component Caption: Text {
        color: Theme.textSecondary
        font.family: Theme.persianFamily
        font.pixelSize: 12
        textFormat: Text.PlainText
    }

    Flickable {
        id: page

        anchors.fill: parent
        contentHeight: content.height

        Column {
            id: content

            width: page.width
            spacing: 14

            SectionHeader {
                width: parent.width
                title: "کیت طراحی نیورا"
                subtitle: "همه اجزا در کنار هم"
                windowWidth: 1600
            }
            Caption { x: 48; text: "PosterRow (desktop, at rest)" }
            PosterRow {
                id: restRow

                width: parent.width
                windowWidth: 1600
                items: root.sampleMovies
                interactive: false
            }
            Caption { x: 48; text: "PosterRow (desktop, second card widened)" }
            PosterRow {
                id: wideRow

                objectName: "galleryWideRow"
                width: parent.width
                windowWidth: 1600
                items: root.sampleMovies
                interactive: false
            }
            Caption { x: 48; text: "PosterCard plain / lifting / lifted · PlaylistCard · SeeAllTile" }
            Row {
                x: 48
                spacing: 24
                width: parent.width - 96

                PosterCard { movie: root.sampleMovies[2]; cardWidth: 150; cardHeight: 225 }
                PosterCard { movie: root.sampleMovies[3]; cardWidth: 150; cardHeight: 225; liftOnHover: true }
                PosterCard { id: liftedCard; movie: root.sampleMovies[0]; cardWidth: 150; cardHeight: 225; liftOnHover: true }
                PosterCard { movie: root.sampleMovies[1]; cardWidth: 110; cardHeight: 165; showBadge: false }
                PlaylistCard { width: 180; height: 180; name: "بهترین‌های علمی تخیلی دهه‌های اخیر سینما که باید دید"; titleCount: 12; likeCount: 3 }
                PlaylistCard { width: 120; height: 120; name: "انیمه"; titleCount: "7"; likeCount: 0 }
                SeeAllTile { tileWidth: 140; tileHeight: 210 }
            }
            Caption { x: 48; text: "ImdbBadge · MetallicButton · AppBarIconButton · MetallicAvatar · VerifiedTick" }
            Row {
                x: 48
                spacing: 20

                ImdbBadge { score: "8.0"; anchors.verticalCenter: parent.verticalCenter }
                ImdbBadge { score: "7.3"; badgeScale: 1.1; anchors.verticalCenter: parent.verticalCenter }
                MetallicButton { width: 200; label: "تماشای آنلاین"; glyph: 0xEE6A; primary: true }
                MetallicButton { width: 160; label: "دانلود با کیفیت بسیار بالا و زیرنویس"; glyph: 0xE67E; primary: false }
                AppBarIconButton { glyph: 0xE08F; anchors.verticalCenter: parent.verticalCenter }
                AppBarIconButton { glyph: 0xE1BC; size: 46; dot: true; anchors.verticalCenter: parent.verticalCenter }
                AppBarIconButton { glyph: 0xE1BC; size: 46; count: 7; anchors.verticalCenter: parent.verticalCenter }
                AppBarIconButton { glyph: 0xE1BC; size: 46; count: 2500; anchors.verticalCenter: parent.verticalCenter }
                AppBarIconButton { glyph: 0xE9A1; active: true; count: 99; anchors.verticalCenter: parent.verticalCenter }
                MetallicAvatar { text: "ن"; anchors.verticalCenter: parent.verticalCenter }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                        Text { text: "sara_k"; color: Theme.textPrimary; font.family: Theme.persianFamily; font.pixelSize: 13; font.weight: 700 }
                    VerifiedTick { size: 13; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            Caption { x: 48; text: "PremiumSegmented (4 options · 7 options strip) · ThinDivider · SmoothSlider" }
            Row {
                x: 48
                spacing: 24

                PremiumSegmented { width: 360; options: ["همه", "فیلم", "سریال", "انیمه"]; selectedIndex: 1 }
                PremiumSegmented { width: 360; windowWidth: 360; options: ["فصل ۱", "فصل ۲", "فصل ۳", "فصل ۴", "فصل ۵", "فصل ۶", "فصل ۷"]; selectedIndex: 4 }
                Column {
                    width: 300
                    spacing: 12
                    ThinDivider { width: parent.width }
                    SmoothSlider { width: parent.width; from: 0; to: 100; divisions: 20; externalValue: 35; label: "۳۵" }
                }
            }
            Caption { x: 48; text: "PremiumCard · FloatingAppBar (no scrim / half / full) · ModalHeader · sheet" }
            Row {
                x: 48
                spacing: 24

                PremiumCard {
                    width: 300
                    Column {
                        width: 260
                        spacing: 8
                        Text { text: "کارت ویژه"; color: Theme.textPrimary; font.family: Theme.persianFamily; font.pixelSize: 16; font.weight: 800; anchors.right: parent.right }
                        Text { width: parent.width; text: "سطح تیره با لبه مویی و سایه نرم"; color: Theme.textSecondary; horizontalAlignment: Text.AlignRight; font.family: Theme.persianFamily; font.pixelSize: 12 }
                    }
                }
                Column {
                    spacing: 10
                    width: 420

                    Repeater {
                        model: [undefined, 0.5, 1]

                        Rectangle {
                            required property var modelData
                            width: 420
                            height: bar.implicitHeight
                            color: "#3A2A55"

                            FloatingAppBar {
                                id: bar
                                width: parent.width
                                title: "دانلودها"
                                forcedOpacity: parent.modelData
                                trailing: Component { AppBarIconButton { glyph: 0xEC0A } }
                            }
                        }
                    }
                }
                Item {
                    width: 380
                    height: sheetBox.height

                    GradientBox {
                        id: sheetBox
                        width: 380
                        height: 150
                        colors: [Theme.bottomSheet]
                        radius: Theme.bottomSheetRadius
                        topOnly: true
                    }
                    Rectangle { anchors.top: sheetBox.top; anchors.horizontalCenter: sheetBox.horizontalCenter; anchors.topMargin: 14; width: 40; height: 4; radius: 2; color: Theme.border }
                    ModalHeader { x: 20; y: 36; width: 340; title: "خروج از حساب"; closable: true }
                    MetallicButton { x: 20; y: 82; width: 340; label: "خروج"; primary: false }
                }
            }
            Caption { x: 48; text: "Frosted: PlaylistBadge over painted layers (sigma 6) · AppBarIconButton over a live backdrop (sigma 12, shader effects only) · FloatingAppBar title shadow" }
            Item {
                x: 48
                width: 640
                height: 120

                Item {
                    id: frostGround

                    width: 640
                    height: 120

                    GradientBox { id: stripe0; x: 0; width: 160; height: 120; colors: ["white", Theme.accentLight] }
                    GradientBox { id: stripe1; x: 160; width: 160; height: 120; colors: [Theme.accentDeep, Theme.surface] }
                    GradientBox { id: stripe2; x: 320; width: 160; height: 120; colors: ["white", Theme.accent] }
                    GradientBox { id: stripe3; x: 480; width: 160; height: 120; colors: [Theme.windowBackground, Theme.accentDeep] }
                }
                PlaylistBadge { x: 140; y: 12; glyph: 0xE7D3; text: "۱۲"; area: frostGround; backdrop: [stripe0, stripe1, stripe2, stripe3] }
                PlaylistBadge { x: 300; y: 12; glyph: 0xE9A1; text: "۳"; area: frostGround; backdrop: [stripe0, stripe1, stripe2, stripe3] }
                AppBarIconButton { x: 140; y: 64; glyph: 0xE08F; backdrop: frostGround }
                AppBarIconButton { x: 460; y: 64; glyph: 0xE1BC; size: 46; count: 7; backdrop: frostGround }
                FloatingAppBar { x: 160; y: 52; width: 300; title: "سایه عنوان"; showBack: false; forcedOpacity: 0 }
            }
            Caption { x: 48; text: "Skeletons: poster row · home header · list items · inline dots · playlist rows · manage list" }
            Row {
                x: 48
                spacing: 24

                Column {
                    width: 760
                    spacing: 10
                    SkeletonHomeHeader { width: 760 }
                    SkeletonPosterRow { width: 760; count: 5; cardWidth: 140; cardHeight: 210 }
                    SkeletonInlineDots { anchors.horizontalCenter: parent.horizontalCenter }
                }
                SkeletonListItems { width: 360; count: 3 }
                SkeletonListItems { width: 300; count: 3; avatar: false }
            }
            Row {
                x: 48
                spacing: 24

                SkeletonPlaylistRows { width: 300; count: 2 }
                SkeletonManageList { width: 300 }
                SkeletonRoomCards { width: 300; topInset: 0 }
                Item {
                    width: 360
                    height: 420
                    SkeletonPosterCard { inCell: true; cellWidth: 180; cellHeight: 300 }
                    SkeletonMovieGrid { x: 190; width: 170; columns: 2; tileCount: 4; aspect: 0.66 }
                }
            }
            Caption { x: 48; text: "Skeletons: actor page · public profile · reels" }
            Row {
                x: 48
                spacing: 24

                SkeletonActorPage { width: 380; height: 900; clip: true }
                SkeletonPublicProfile { width: 380; height: 900 }
                SkeletonReels { width: 380; height: 900 }
            }
        }
    }
    // Widens the second card of one row and lifts one card once the row has built its cards
    // (the first frames may come late on a busy machine).
    Timer {
        interval: 50
        running: true
        repeat: true
        onTriggered: {
            const wide = wideRow.cardAt(1);
            if (!wide)
                return;
            wide.hoverEnter();
            liftedCard.hoverEnter();
            stop();
        }
    }
}
