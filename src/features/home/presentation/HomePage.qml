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
    // When the sections are built (StagedBuild): the view tells it the page's first frame, each
    // section built or settled, its measures and scrolls, and builds what it lets.
    readonly property StagedBuild staging: homeState.staging
    readonly property bool allSectionsBuilt: page.staging.allSectionsBuilt
    readonly property bool warmedAll: page.staging.warmedAll

    Connections {
        target: page.Window.window
        enabled: !page.staging.firstFrameShown

        function onFrameSwapped() {
            page.staging.frameShown();
        }
    }

    // Builds, in their order and at once, the sections that start within the first screen (and
    // about a row beyond it, so the first moves of a scroll find them built), each one's height
    // known before the next is placed. Asked for whenever the page's size or content changes, and
    // made from the event loop, after the state's own queued filling of the sections: once the
    // page has its size (the slider's and the rows' heights follow the width) and its content.
    function planFirstScreen() {
        if (page.width <= 0 || page.height <= 0 || homeState.viewMode !== "content")
            return;
        let next = page.staging.planFirstScreen(scroll.contentY + scroll.height + 300);
        while (next >= 0) {
            const section = repeater.itemAt(next);
            next = page.staging.placeInFirstScreen(section ? section.height : 0);
        }
    }
    onWidthChanged: page.staging.requestPlan()
    onHeightChanged: page.staging.requestPlan()
    Component.onCompleted: page.staging.requestPlan()

    Connections {
        target: page.staging

        function onPlanWanted() {
            page.planFirstScreen();
        }
    }
    Connections {
        target: homeState

        function onViewChanged() {
            page.staging.requestPlan();
        }
    }

    HomePageState {
        id: homeState

        objectName: "homePageState"
        staging.sectionCount: repeater.count
        staging.warmPaused: !page.tickersEnabled || scroll.moving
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
        visible: homeState.viewMode === "content" && page.staging.firstFrameShown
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
                id: repeater

                model: homeState.sections

                delegate: Item {
                    id: section

                    required property int index
                    required property string key
                    required property string kind
                    required property bool shown
                    required property string title
                    required property string subtitle
                    required property string seeAllKey
                    required property real bandHeight
                    required property var rowModel

                    // Within 200 px of the viewport: sections that animate on their own (today's
                    // mist) run only then, so a page far below repaints nothing.
                    readonly property bool near: section.shown && section.y < scroll.contentY + scroll.height + 200
                                                 && section.y + section.height > scroll.contentY - 200
                    readonly property HomePosterRow posterRow: section.kind === "posterRow" ? loader.item as HomePosterRow : null

                    objectName: section.key
                    width: column.width
                    height: section.shown ? loader.height : 0
                    // A view with nothing to show yet (the lucky draw before its pool arrives)
                    // is 0 px high; the column leaves such an item where it was made, at the
                    // top of the feed, so it must not draw what overflows it.
                    visible: section.shown && section.height > 0

                    // The section's view, built once and kept. What lies below the first screen
                    // is built a piece per frame after the tab's first frame, so that frame waits
                    // only for what it shows.
                    readonly property bool due: section.index < page.staging.dueSections
                    property string viewUrl: ""
                    property var viewProps: ({})
                    property bool started: false

                    // The source is given to the loader only when the section is due: a loader
                    // given its source while inactive loses the initial properties (Qt 6.4).
                    function buildWhenDue() {
                        if (!section.due || section.started || section.viewUrl.length === 0)
                            return;
                        section.started = true;
                        loader.asynchronous = !page.staging.buildsAtOnce(section.index);
                        loader.setSource(section.viewUrl, section.viewProps);
                    }
                    onDueChanged: section.buildWhenDue()

                    // Poster rows beyond the viewport get their resting cards' still pictures
                    // while the page is idle, a row at a time, so that the first scroll down to a
                    // row draws its pictures rather than drawing every card live and picturing it
                    // in the same frame. The row being pictured is drawn off screen meanwhile; a
                    // section without a poster row has nothing to picture.
                    Connections {
                        target: page.staging

                        function onWarmCheck(index) {
                            if (index === section.index && (section.posterRow === null || section.posterRow.picturesSettled()))
                                page.staging.sectionSettled(index);
                        }
                    }

                    Loader {
                        id: loader

                        width: section.width
                        onStatusChanged: {
                            if (loader.status === Loader.Ready || loader.status === Loader.Error)
                                page.staging.sectionBuilt(section.index);
                        }
                        // A section far off the viewport is left out of the frame: the feed has
                        // hundreds of cards, and without it every frame draws all of them.
                        visible: section.near || (page.staging.warming && section.index === page.staging.warmedSections)
                        Component.onCompleted: {
                            let props = {};
                            let url = "";
                            if (section.key === "home_slider") {
                                props.objectName = "home_slider_box";
                                props.homeState = homeState;
                                props.scroll = scroll;
                                section.viewProps = props;
                                section.viewUrl = "qrc:/Nivra/HomeHeroSlider.qml";
                                section.buildWhenDue();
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
                            section.viewProps = props;
                            section.viewUrl = url;
                            section.buildWhenDue();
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
    ConfirmRemoveDialog {
        anchors.fill: parent
        z: 10
        namePrefix: "homeRemove"
        open: homeState.removeDialogOpen
        heading: "حذف از ادامه تماشا"
        question: homeState.removeDialogText
        confirmText: "حذف کن"
        onAnswered: confirmed => homeState.answerRemoveDialog(confirmed)
    }
}
