import QtQuick
import Nivra

// The sign-in gate: shows the one view AuthGateState decides on (splash, onboarding, the
// signed-in shell, register, login, or the offline downloads reached from the splash).
Item {
    id: gate

    objectName: "authGate"

    readonly property alias gateStateObject: gateState

    AuthGateState {
        id: gateState

        objectName: "authGateState"
    }

    // Left out under the signed-in shell, which draws its own background or has the window
    // cleared to its page's colour: a window without a GPU would shade it again at every frame,
    // hidden or not.
    Rectangle {
        objectName: "gateBackground"
        anchors.fill: parent
        color: Theme.windowBackground
        visible: gateState.view !== AuthGateState.Shell
    }

    Loader {
        id: viewLoader

        objectName: "gateView"
        anchors.fill: parent
        sourceComponent: {
            switch (gateState.view) {
            case AuthGateState.Onboarding:
                return onboardingView;
            case AuthGateState.Shell:
                return gate.shellView;
            case AuthGateState.Register:
                return registerView;
            case AuthGateState.Login:
                return loginView;
            case AuthGateState.OfflineDownloads:
                return downloadsView;
            default:
                return splashView;
            }
        }
    }

    // The views are wired to the gate from out here, where the gate is in scope: Qt 6.4's
    // Loader cannot build a bound component, so the views do not see this file's ids.
    Binding {
        target: viewLoader.item as SplashPage
        property: "showError"
        value: gateState.splashShowsError
    }
    Binding {
        target: viewLoader.item as SplashPage
        property: "errorMessage"
        value: gateState.errorMessage
    }
    Connections {
        target: viewLoader.item as SplashPage

        function onRetry() {
            gateState.retry();
        }
        function onOpenDownloads() {
            gateState.openDownloads();
        }
        function onClearCacheAndRetry() {
            gateState.clearCacheAndRetry();
        }
    }
    Connections {
        target: viewLoader.item as OnboardingPage

        function onDone() {
            gateState.onOnboardingDone();
        }
    }
    Binding {
        target: viewLoader.item as LoginPage
        property: "gate"
        value: gateState
    }
    Binding {
        target: viewLoader.item as RegisterPage
        property: "gate"
        value: gateState
    }
    // The offline downloads page (or its stand-in) goes back through its `back` signal; the
    // page is found by URL, so the signal is looked up once it has loaded.
    Connections {
        target: {
            const downloads = viewLoader.item as Loader;
            return downloads ? downloads.item : null;
        }
        ignoreUnknownSignals: true

        function onBack() {
            gateState.closeDownloads();
        }
    }

    Component {
        id: splashView

        SplashPage {}
    }

    Component {
        id: onboardingView

        OnboardingPage {}
    }

    Component {
        id: loginView

        LoginPage {}
    }

    Component {
        id: registerView

        RegisterPage {}
    }

    // The shell and every screen under it compile on the QML loader's thread while the splash
    // shows, not before the window's first frame; the loader builds the shell once it is ready.
    readonly property Component shellView: Qt.createComponent("MainApp.qml", Component.Asynchronous)

    // The downloads screen is the route table's "/downloads". While the table marks it not
    // built, a plain page with a way back stands in for it; once built, its screen loads here.
    Component {
        id: downloadsView

        Loader {
            id: downloadsLoader

            readonly property var route: RouteTable.build("/downloads", undefined)

            objectName: "offlineDownloadsLoader"
            sourceComponent: downloadsLoader.route.built ? null : downloadsPlaceholder
            Component.onCompleted: {
                // The screen's back leaves the offline mode (its `back` signal, wired above).
                if (downloadsLoader.route.built)
                    downloadsLoader.setSource(downloadsLoader.route.source,
                                              Object.assign({"ownBack": true}, downloadsLoader.route.properties));
            }

            Component {
                id: downloadsPlaceholder

                GatePlaceholder {
                    title: "دانلودهای من"
                    showBack: true
                }
            }

            // The screens the downloads open (the player of a downloaded title) slide in over
            // them here, as they do over the tabs of the signed-in shell.
            SlidingOverlay {
                objectName: "offlineRouteLayer"
                z: 1
                anchors.fill: parent
                routes: AppState.navigation ? AppState.navigation.routeStack : []
                arguments: AppState.navigation ? AppState.navigation.routeStackArgs : []
            }
        }
    }
}
