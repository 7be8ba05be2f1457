pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// Tab 0, the home feed: one vertical scroll of keyed sections under a floating header. While
// the first load runs it shows placeholders; when nothing could be loaded, the error and a
// retry button. Behaviour lives in HomePageState.
Item {
    id: page

    objectName: "homePage"

    property bool tickersEnabled: true
    // The home feed keeps its scroll position and data while another tab is shown.
    property bool keepAlive: true
    property real topInset: 0
    readonly property alias homeState: homeState
    // Set once the window has shown a frame of this page: the sections below the first screen
    // start building only then, so their building and painting stay out of the tab's first frame.
    property bool firstFrameShown: false

    Connections {
        target: page.Window.window
        enabled: !page.firstFrameShown

        function onFrameSwapped() {
            page.firstFrameShown = true;
        }
    }

    HomePageState {
        id: homeState

        objectName: "homePageState"
    }

    // ---- loading ----
    Item {
        id: loadingView

        objectName: "homeLoadingView"
        anchors.fill: parent
        visible: homeState.viewMode === "loading"

        Column {
            y: page.topInset + 110
            width: parent.width
            spacing: 24

            Repeater {
                model: 3

                SkeletonPosterRow {
                    width: loadingView.width
                    count: 5
                    cardWidth: 140
                    cardHeight: 210
                }
            }
        }
    }

    // ---- error ----
    Column {
        objectName: "homeErrorView"
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 48)
        visible: homeState.viewMode === "error"
        spacing: 0

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: 0xE495
            size: 48
            color: "#666666"
        }
        Item { width: 1; height: 14 }
        Text {
            objectName: "homeErrorText"
            width: parent.width
            text: homeState.fatalError
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: "#B0B0B0"
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
        Item { width: 1; height: 16 }
        Rectangle {
            objectName: "homeRetryButton"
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
                onTapped: homeState.retry()
            }
        }
    }

    // ---- content ----
    // The drifting pictograms behind the sections. They rest (no step, no frame) while a full
    // screen covers the tab and while the window is in the background, hidden or minimised.
    // They join from the tab's second frame: the first one waits only for the sections.
    AmbientDecor {
        objectName: "homeAmbientDecor"
        anchors.fill: parent
        visible: homeState.viewMode === "content" && page.firstFrameShown
        intensity: 0.9
        isStatic: !page.tickersEnabled
        restsWithWindow: true
        stillInSoftware: true
    }

    // One column of the 26 sections; a hidden section keeps its place with no height.
    Flickable {
        id: scroll

        objectName: "home_scroll"
        anchors.fill: parent
        visible: homeState.viewMode === "content"
        boundsBehavior: Flickable.DragAndOvershootBounds
        contentWidth: width
        contentHeight: column.height

        Column {
            id: column

            width: scroll.width

            Repeater {
                model: homeState.sections

                delegate: Item {
                    id: section

                    required property string key
                    required property string kind
                    required property bool shown
                    required property string title
                    required property string subtitle
                    required property string seeAllKey
                    required property real bandHeight
                    required property var rowModel

                    // Set for good the first time the section is shown within the viewport.
                    property bool reached: false
                    readonly property bool inReach: section.shown && section.y < scroll.contentY + scroll.height
                    // Within 200 px of the viewport: sections that animate on their own (today's
                    // mist) run only then, so a page far below repaints nothing.
                    readonly property bool near: section.shown && section.y < scroll.contentY + scroll.height + 200
                                                 && section.y + section.height > scroll.contentY - 200

                    objectName: section.key
                    width: column.width
                    onInReachChanged: {
                        if (section.inReach)
                            section.reached = true;
                    }
                    height: section.shown ? loader.height : 0
                    visible: section.shown

                    // The section's view, built the first time it is shown within a screen's
                    // reach of the viewport, and kept. What lies below the first screen is built
                    // a piece per frame, so the tab's first frame waits only for what it shows.
                    Loader {
                        id: loader

                        width: section.width
                        active: section.reached && (!loader.asynchronous || page.firstFrameShown)
                        // A section far off the viewport is left out of the frame: the feed has
                        // hundreds of cards, and without it every frame draws all of them.
                        visible: section.near
                        Component.onCompleted: {
                            // The column places its children only once all are made, so every
                            // section still sits at the top here: where it will sit is the sum of
                            // the heights made before it. What lies below the first screen is then
                            // built a piece per frame instead of holding up the tab's first frame.
                            let top = 0;
                            for (let i = 0; i < column.children.length; ++i) {
                                const above = column.children[i];
                                if (above === section)
                                    break;
                                top += above.height;
                            }
                            loader.asynchronous = top > scroll.contentY + scroll.height;
                            section.reached = section.inReach;
                            let props = {};
                            let url = "";
                            if (section.key === "home_slider") {
                                props.objectName = "home_slider_box";
                                props.homeState = homeState;
                                props.scroll = scroll;
                                loader.setSource("qrc:/Nivra/HomeHeroSlider.qml", props);
                                return;
                            }
                            switch (section.kind) {
                            case "header":
                                url = "qrc:/Nivra/SectionHeader.qml";
                                props.title = section.title;
                                props.subtitle = section.subtitle;
                                break;
                            case "posterRow":
                                url = "qrc:/Nivra/HomePosterRow.qml";
                                props.rowModel = section.rowModel;
                                break;
                            case "cwRow":
                                url = "qrc:/Nivra/HomeCwRow.qml";
                                props.state = homeState;
                                break;
                            case "actorsRow":
                                url = "qrc:/Nivra/HomeActorsRow.qml";
                                props.state = homeState;
                                break;
                            case "socialCards":
                                url = "qrc:/Nivra/HomeSocialCards.qml";
                                props.state = homeState;
                                break;
                            default:
                                // Blank bands, and the empty places of later sections.
                                url = "qrc:/Nivra/HomeBand.qml";
                                props.bandHeight = section.bandHeight + (section.key === "home_top_band" ? page.topInset : 0);
                                props.objectName = section.key + "_box";
                                break;
                            }
                            // Today's picks, the lucky draw and the chips in their places.
                            const todayKinds = { "home_today_movies": 1, "home_today_series": 2, "home_today_anime": 3 };
                            if (section.key in todayKinds) {
                                url = "qrc:/Nivra/HomeTodayPick.qml";
                                props = { kind: todayKinds[section.key], objectName: section.key + "_box" };
                            } else if (section.key === "home_lucky_draw") {
                                url = "qrc:/Nivra/HomeLuckyDraw.qml";
                                props = { state: homeState, flick: scroll, objectName: section.key + "_box" };
                            } else if (section.key === "home_genre_country_chips") {
                                url = "qrc:/Nivra/HomeChips.qml";
                                props = { objectName: section.key + "_box" };
                            }
                            loader.setSource(url, props);
                        }
                        onLoaded: {
                            if (section.key === "home_slider")
                                (loader.item as HomeHeroSlider).active = Qt.binding(() => page.tickersEnabled);
                            if (section.key in { "home_today_movies": 1, "home_today_series": 1, "home_today_anime": 1 })
                                (loader.item as HomeTodayPick).live = Qt.binding(() => section.near);
                            if (section.kind === "posterRow") {
                                const row = loader.item as HomePosterRow;
                                row.titleTapped.connect((index) => homeState.openTitle(section.seeAllKey, index));
                                row.seeAll.connect(() => homeState.openSectionAll(section.seeAllKey));
                            }
                        }
                    }
                }
            }
        }
    }

    HomeTopScrim {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        topInset: page.topInset
    }
    SkeletonHomeHeader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: homeState.viewMode === "loading"
        topInset: page.topInset
    }
    HomeHeader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: homeState.viewMode !== "loading"
        state: homeState
        topInset: page.topInset
        backdrop: scroll
    }
    HomeRemoveDialog {
        anchors.fill: parent
        z: 10
        state: homeState
    }
}
