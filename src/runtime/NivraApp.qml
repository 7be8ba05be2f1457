import QtQuick
import QtQuick.Templates as T
import Nivra

// The root view: one window, always dark and right to left. Start-up configures the window
// from C++ (title, size, minimum size, centring) and then starts the root content.
// The template's window: the Basic style's only sets the colour, which this one sets itself, and
// the style's module is then read with the first screen, after the window's first frame.
T.ApplicationWindow {
    id: root

    // Set by start-up once the app's font files are registered, after the first frame.
    property bool fontsReady: false
    // Set by start-up once the downloads database is ready (the root view starts then).
    property bool rootStarted: false
    // The stored theme mode only sets the system overlay style; both theme slots are dark.
    readonly property int themeMode: AppState.theme.themeMode

    visible: false
    color: Theme.windowBackground
    font: Theme.bodyMedium
    palette.window: Theme.windowBackground
    palette.windowText: Theme.textPrimary
    palette.base: Theme.surface
    palette.text: Theme.textPrimary
    palette.button: Theme.primary
    palette.buttonText: Theme.onPrimary
    palette.highlight: "transparent"

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Loader {
        id: rootLoader

        objectName: "rootView"
        anchors.fill: parent
        active: root.rootStarted
        // Under an open sheet the screens take no pointer input: on this Qt the pointer
        // handlers beneath a modal popup still see its presses, so a tap on a sheet's row
        // also pressed the button that lay under it. A dialog drawn inside a screen is part
        // of that content and keeps its input.
        enabled: !RootNavigator.hasOverlayPopupOnTop
        // By address, not as an inline component: the gate and its pages are then read when
        // the root view starts, after the window's first frame, not while the window is made.
        source: "qrc:/Nivra/AuthGate.qml"
    }

    // The full screens opened over everything (the reel viewer).
    RootScreenLayer {
        anchors.fill: parent
        enabled: !RootNavigator.hasOverlayPopupOnTop
    }

    // Above every screen, the sign-in screens included; navigation never removes a toast.
    // Made once the fonts are in, after the window's first frame: its card measures its icon
    // and text in the app's faces. A toast raised before then shows as the overlay is made.
    Loader {
        objectName: "toastLayer"
        anchors.fill: parent
        z: 1000
        active: root.fontsReady
        sourceComponent: ToastOverlay {}
    }
}
