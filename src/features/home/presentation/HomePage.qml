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
    ListView {
        id: scroll

        objectName: "home_scroll"
        anchors.fill: parent
        visible: homeState.viewMode === "content"
        boundsBehavior: Flickable.DragAndOvershootBounds
        // Sections are built a little ahead of the viewport, so a row is ready when it scrolls in.
        cacheBuffer: 600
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

            // The section's view, built the first time it is shown. Qt 6.4's Loader refuses a
            // bound component; createObject builds it in this file's context.
            property Item item: null
            // Set once the delegate (and with it its components) is complete.
            property bool completed: false
            readonly property Component body: {
                switch (section.kind) {
                case "band": return bandComponent;
                case "header": return headerComponent;
                case "posterRow": return rowComponent;
                case "cwRow": return cwComponent;
                case "actorsRow": return actorsComponent;
                case "socialCards": return socialComponent;
                default: return placeholderComponent;
                }
            }

            function build() {
                if (section.completed && section.shown && !section.item)
                    section.item = section.body.createObject(section);
            }

            objectName: section.key
            width: ListView.view.width
            height: section.shown && section.item ? section.item.implicitHeight : 0
            visible: section.shown
            onShownChanged: section.build()
            Component.onCompleted: {
                section.completed = true;
                section.build();
            }

            Component {
                id: bandComponent

                Item {
                    width: section.width
                    implicitHeight: section.bandHeight + (section.key === "home_top_band" ? page.topInset : 0)
                }
            }
            // Sections of later features keep their place and key with no height.
            Component {
                id: placeholderComponent

                Item {
                    width: section.width
                    objectName: section.key + "_placeholder"
                    implicitHeight: 0
                }
            }
            Component {
                id: headerComponent

                SectionHeader {
                    width: section.width
                    title: section.title
                    subtitle: section.subtitle
                }
            }
            Component {
                id: rowComponent

                HomePosterRow {
                    width: section.width
                    rowModel: section.rowModel
                    onTitleTapped: (index) => homeState.openTitle(section.seeAllKey, index)
                    onSeeAll: homeState.openSectionAll(section.seeAllKey)
                }
            }
            Component {
                id: cwComponent

                HomeCwRow {
                    width: section.width
                    state: homeState
                }
            }
            Component {
                id: actorsComponent

                HomeActorsRow {
                    width: section.width
                    state: homeState
                }
            }
            Component {
                id: socialComponent

                HomeSocialCards {
                    width: section.width
                    state: homeState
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
