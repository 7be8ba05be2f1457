pragma ComponentBehavior: Bound

import QtQuick
import Nivra

// The pushed full screens in one layer above the tab pages: one layer per stack position,
// later positions above. A covered layer stays mounted but hidden, so its screen comes back
// with its scroll position, data and input as they were. SlidingOverlayState decides and
// times every slide; this file only places the layers.
//
// Animations of a covered screen: an invisible item keeps its animations ticking, so a screen
// that animates declares `property bool screenActive: true` and binds the `running` of each
// of its animations to it. The overlay keeps it false while the screen is off stage.
Item {
    id: overlay

    property alias routes: overlayState.routes
    property alias arguments: overlayState.arguments
    readonly property alias overlayState: overlayState

    // With nothing pushed and nothing sliding every pointer event goes through to the tabs.
    enabled: overlayState.interactive

    SlidingOverlayState {
        id: overlayState

        objectName: "slidingOverlayState"
    }

    Repeater {
        model: overlayState.slotModel

        delegate: Item {
            id: layer

            required property int index
            required property var screen
            required property bool active
            required property real offset
            required property bool takesInput

            property string loadedSource: ""
            readonly property bool hasScreen: screenLoader.item !== null
            readonly property bool tracksActive: layer.hasScreen && ("screenActive" in screenLoader.item)

            // A new screen loads; the same screen rebuilt with new settings only takes them,
            // keeping its state.
            function syncScreen() {
                const source = layer.screen.source ? String(layer.screen.source) : "";
                const settings = layer.screen.properties || {};
                if (source !== layer.loadedSource) {
                    layer.loadedSource = source;
                    if (source === "")
                        screenLoader.source = "";
                    else
                        screenLoader.setSource(source, settings);
                    return;
                }
                const item = screenLoader.item;
                if (!item)
                    return;
                for (const key in settings) {
                    if (item[key] !== settings[key])
                        item[key] = settings[key];
                }
            }

            objectName: "sliding-route-" + index
            width: overlay.width
            height: overlay.height
            x: layer.offset * overlay.width
            visible: layer.active

            onScreenChanged: layer.syncScreen()
            Component.onCompleted: layer.syncScreen()

            // A screen is an opaque page: the pointer stops at it instead of reaching the tabs
            // beneath. An empty box lets it through.
            PointerBarrier {
                anchors.fill: parent
                enabled: layer.hasScreen
            }

            // While it slides away the screen answers nothing; the box above catches the
            // pointer, so it reaches neither the leaving screen nor what lies beneath.
            Loader {
                id: screenLoader

                objectName: "slidingRouteScreen"
                anchors.fill: parent
                enabled: layer.takesInput
            }

            Binding {
                target: layer.tracksActive ? screenLoader.item : null
                property: "screenActive"
                value: layer.active
                when: layer.tracksActive
                restoreMode: Binding.RestoreNone
            }
        }
    }
}
