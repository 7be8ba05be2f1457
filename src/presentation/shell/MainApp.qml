pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The signed-in shell: the five tab pages in a pager, the pushed full screens above them, and
// one navigation bar (a floating top bar from 800 px wide, else a bottom bar with a round
// search button). Behaviour lives in MainAppState.
Item {
    id: shell

    objectName: "mainApp"

    readonly property alias shellState: appState
    readonly property NavigationProvider nav: appState.navigation

    MainAppState {
        id: appState

        objectName: "mainAppState"
        windowWidth: shell.width
    }

    // The shown tab page, once it is loaded.
    readonly property Item shownPage: {
        const shown = appState.shownIndex >= 0 && appState.shownIndex < tabPages.count ? tabPages.itemAt(appState.shownIndex) : null;
        return shown && shown.item ? shown.item : null;
    }
    // The same page, read for the flags a page may declare (`backdrop`, `coversShell`): pages
    // are of many types, and only some declare them.
    readonly property var shownPageFlags: shell.shownPage
    // A shown page that paints all of its area in one colour (`backdrop`) has the window cleared
    // to it instead: clearing is nearly free, while a window without a GPU shades every pixel of
    // a full-area rectangle again at each frame, which is at each video frame on the reels tab.
    readonly property bool windowClearsPage: shell.shownPage !== null && shell.shownPage.visible && shell.shownPage.hasOwnProperty("backdropByWindow")

    Binding {
        target: shell.Window.window
        property: "color"
        value: shell.windowClearsPage ? shell.shownPageFlags.backdrop : Theme.windowBackground
        when: shell.windowClearsPage && shell.Window.window !== null
    }

    // Not drawn under a tab page that paints all of its area itself (`coversShell`), nor over a
    // window cleared to the same colour (the app's own window): either way nothing of it shows,
    // yet a window without a GPU would shade all of its pixels again at every frame, which is at
    // every video frame on the reels tab and at every step of an animation on the others.
    Rectangle {
        objectName: "shellBackground"
        anchors.fill: parent
        color: Theme.windowBackground
        visible: !(shell.shownPage && shell.shownPageFlags.coversShell === true)
                 && !(shell.Window.window !== null && Qt.colorEqual(shell.Window.window.color, Theme.windowBackground))
    }

    // The tab pager: only the shown page is built (plus a page that asks to stay alive); it
    // changes by jumps only, under a shade that fades out over 280 ms.
    Item {
        id: pager

        objectName: "tabPager"
        anchors.fill: parent
        // Under a pushed screen the tabs take no input: a tap that pushes a screen must not
        // also reach the tab beneath as the layers change under the pointer.
        enabled: !routeLayer.overlayState.interactive

        Repeater {
            id: tabPages

            model: appState.tabPages

            Loader {
                id: tabLoader

                required property int index
                required property var modelData
                readonly property bool shown: index === appState.shownIndex
                // Set by a loaded page that asks to survive leaving the view.
                property bool keep: false

                objectName: "tabPage" + index
                anchors.fill: parent
                active: tabLoader.shown || tabLoader.keep
                visible: tabLoader.shown
                onLoaded: {
                    if (tabLoader.item.hasOwnProperty("keepAlive"))
                        tabLoader.keep = Qt.binding(() => tabLoader.item !== null && tabLoader.item.keepAlive === true);
                    if (tabLoader.item.hasOwnProperty("tickersEnabled"))
                        tabLoader.item.tickersEnabled = Qt.binding(() => appState.tickersEnabled);
                    if (tabLoader.item.hasOwnProperty("backdropByWindow"))
                        tabLoader.item.backdropByWindow = Qt.binding(() => shell.windowClearsPage && shell.shownPage === tabLoader.item);
                    if (tabLoader.item.hasOwnProperty("settingsButton"))
                        tabLoader.item.settingsRequested.connect(appState.openSettings);
                }
                Component.onCompleted: tabLoader.setSource(tabLoader.modelData.source, tabLoader.modelData.properties)
            }
        }

        Item {
            id: sweep

            objectName: "tabSweep"
            property real t: 0

            anchors.fill: parent
            visible: appState.sweeping

            NumberAnimation {
                id: sweepAnimation

                target: sweep
                property: "t"
                from: 0
                to: 1
                duration: 280
            }
            Connections {
                target: appState

                function onSweepStarted() {
                    sweepAnimation.restart();
                }
            }
            Rectangle {
                anchors.fill: parent
                opacity: (1 - sweep.t) * 0.35
                gradient: Gradient {
                    orientation: Gradient.Horizontal

                    GradientStop { position: 0.6; color: "#000A0A0A" }
                    GradientStop { position: 1; color: Theme.windowBackground }
                }
            }
        }
    }

    ShellTopNav {
        id: topNav

        objectName: "topNav"
        z: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: implicitHeight
        visible: appState.topBarVisible
        items: appState.navItems
        currentIndex: appState.currentIndex
        backdrop: pager
        dimmed: RootNavigator.hasScreenDialogOnTop
        onChosen: (tab) => appState.chooseTab(tab)
    }

    // The pushed-route layer: above the desktop bar, below the narrow bar.
    SlidingOverlay {
        id: routeLayer

        z: appState.desktopLayout ? 2 : 1
        anchors.fill: parent
        routes: shell.nav ? shell.nav.routeStack : []
        arguments: shell.nav ? shell.nav.routeStackArgs : []
    }

    ShellBottomNav {
        id: bottomNav

        objectName: "bottomNav"
        z: 3
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        height: implicitHeight
        visible: appState.bottomBarVisible
        items: appState.navItems
        slotTabs: appState.narrowSlotTabs
        currentIndex: appState.currentIndex
        backdrop: pager
        dimmed: RootNavigator.hasScreenDialogOnTop
        onChosen: (tab) => appState.chooseTab(tab)
    }

    // A dialog drawn inside a tab's page dims that page alone: over the bars, which float above
    // every page, the shell dims and blocks, and a tap there refuses the dialog as a tap on its
    // barrier does.
    NavDimBarrier {
        bar: topNav
        visible: topNav.visible && topNav.dimmed
    }
    NavDimBarrier {
        bar: bottomNav
        visible: bottomNav.visible && bottomNav.dimmed
    }

    component NavDimBarrier: MouseArea {
        required property Item bar

        objectName: "navDimBarrier"
        z: 4
        x: bar.x
        y: bar.y
        width: bar.width
        height: bar.height
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        hoverEnabled: true
        onClicked: RootNavigator.pop()
        onWheel: wheel => {
            wheel.accepted = true;
        }
    }

    // The end of the user's room, told above everything until dismissed.
    ShellRoomNotice {
        objectName: "roomNotice"
        z: 5
        anchors.fill: parent
        visible: appState.roomNotice !== ""
        text: appState.roomNotice
        onDismissed: appState.dismissRoomNotice()
    }
}
