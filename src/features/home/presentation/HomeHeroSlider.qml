pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The hero slider at the top of the home tab: the carousel of tilted cards over the fog of
// the posters' colours, with the arrows and the dots. HeroSliderState holds the position, the
// timers and the rules of every move; this lays the pieces out.
Item {
    id: root

    property HomePageState homeState
    // The home tab is shown and nothing covers it.
    property bool active: true
    // The page's scroll, for the fog's on-screen test.
    property Flickable scroll
    readonly property alias slider: slider

    implicitHeight: slider.sliderHeight
    height: slider.sliderHeight

    HeroSliderState {
        id: slider

        objectName: "heroSliderState"
        width: root.width
        devicePixelRatio: Screen.devicePixelRatio
        // Without a GPU (Qt's software renderer, or OpenGL over a software rasteriser): at most
        // about thirty steps a second and none shorter than a sixth of a page (see
        // stepIntervalMs and stepMinPages), and the fog holds still between turns; with one,
        // every tick and a drifting fog. Each step is a frame of the whole window paid for by
        // the processor; a sixth of a page still moves a side card less than its own width.
        stepIntervalMs: root.RenderProfile.softwareRendering ? 30 : 0
        stepMinPages: root.RenderProfile.softwareRendering ? 1 / 6 : 0
        driftRests: root.RenderProfile.softwareRendering
        active: root.active && root.visible
        onEntryTapped: (entry) => {
            if (root.homeState)
                root.homeState.openSliderEntry(entry);
        }
    }

    function checkOnScreen() {
        const window = root.Window.window;
        if (!window || root.width <= 0)
            return;
        const top = fog.mapToItem(null, 0, 0).y;
        slider.checkOnScreen(top, fog.height, window.height);
    }

    Connections {
        target: root.scroll
        function onContentYChanged() { root.checkOnScreen(); }
    }
    Component.onCompleted: root.checkOnScreen()
    onHeightChanged: root.checkOnScreen()

    // ---- fog ----
    HeroFogItem {
        id: fog

        objectName: "heroFog"
        x: (root.width - slider.fogWidth) / 2
        y: -215
        width: slider.fogWidth
        height: slider.sliderHeight + 215 + 110
        // The picture is made on a worker: the slider's first frame goes without it, and it
        // fades in when it comes.
        property real reveal: fog.ready ? 1 : 0
        Behavior on reveal { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        visible: slider.fogShown
        opacity: slider.fogOpacity * fog.reveal
        colors: slider.fogColors
        regionColors: slider.fogRegionColors
        phase: slider.fogPhase
        topPad: 215
        cardWidth: slider.bandWidth
        cardHeight: slider.bandHeight
        // A fifth of the pixels each way: the cloud has no detail finer than that.
        resolution: 0.2
        // OpenGL without a GPU stretches the small picture as it draws, far cheaper than
        // uploading and reading one the size of the item; the software renderer would stretch it
        // anew at every frame, and a GPU keeps the picture stretched once on the worker.
        stretchedWhenDrawn: root.RenderProfile.softwareRendering && root.GraphicsInfo.api !== GraphicsInfo.Software
        // Without a GPU a picture made during a move waits for the cards' next step and goes on
        // screen in its frame.
        holdsPictures: slider.driftRests && slider.moving
    }
    Connections {
        target: slider
        function onPositionChanged() { fog.showHeldPicture(); }
    }

    // ---- input on the whole slider ----
    Item {
        id: hitArea

        anchors.fill: parent

        DragHandler {
            id: drag

            property real lastX: 0

            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            onActiveChanged: {
                if (drag.active) {
                    drag.lastX = 0;
                    slider.dragStarted();
                } else {
                    slider.dragEnded(drag.centroid.velocity.x);
                }
            }
            onCanceled: slider.dragCancelled()
            onTranslationChanged: {
                if (!drag.active)
                    return;
                slider.dragMoved(drag.translation.x - drag.lastX);
                drag.lastX = drag.translation.x;
            }
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            // A mainly horizontal scroll turns the slider; a vertical one goes on to the page.
            onWheel: (wheel) => {
                const dx = wheel.pixelDelta.x !== 0 ? -wheel.pixelDelta.x : -wheel.angleDelta.x;
                const dy = wheel.pixelDelta.y !== 0 ? -wheel.pixelDelta.y : -wheel.angleDelta.y;
                wheel.accepted = slider.wheel(dx, dy);
            }
        }
    }

    // ---- cards ----
    Item {
        id: band

        width: root.width
        height: slider.bandHeight

        Repeater {
            model: slider.cards

            delegate: HomeHeroCard {
                restWidth: slider.restCardWidth
                restHeight: slider.restCardHeight
                backdropDecodeWidth: slider.backdropDecodeWidth
                posterDecodeWidth: slider.posterDecodeWidth
                onTapped: (slot) => slider.tapCard(slot)
                onPosterFailed: (url) => slider.posterFailed(url)
            }
        }
    }

    // ---- arrows ----
    HomeHeroArrow {
        objectName: "heroArrowRight"
        x: root.width - slider.arrowInset - width
        y: slider.arrowTop
        glyph: 0xE08F
        onClicked: slider.previous()
    }
    HomeHeroArrow {
        objectName: "heroArrowLeft"
        x: slider.arrowInset
        y: slider.arrowTop
        glyph: 0xE08E
        onClicked: slider.next()
    }

    // ---- dots ----
    Row {
        objectName: "heroDots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        layoutDirection: Qt.RightToLeft

        Repeater {
            model: slider.count

            delegate: Item {
                id: dot

                required property int index
                readonly property bool current: dot.index === slider.currentEntry

                objectName: "heroDot" + dot.index
                width: pip.width + 6
                height: 11

                Rectangle {
                    id: pip

                    anchors.centerIn: parent
                    width: dot.current ? 18 : 5
                    height: 5
                    radius: 3
                    color: dot.current ? "white" : Qt.rgba(1, 1, 1, 0.4)

                    // Without a GPU the dot changes at once: its own animation would draw frames
                    // of the whole window between the paced steps of the cards.
                    Behavior on width {
                        enabled: !root.RenderProfile.softwareRendering
                        NumberAnimation { duration: 400; easing.type: Easing.OutQuart }
                    }
                    Behavior on color {
                        enabled: !root.RenderProfile.softwareRendering
                        ColorAnimation { duration: 400; easing.type: Easing.OutQuart }
                    }
                }
                TapHandler {
                    onTapped: slider.tapDot(dot.index)
                }
            }
        }
    }
}
