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

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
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
                return shellView;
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

    Component {
        id: splashView

        SplashPage {
            showError: gateState.splashShowsError
            errorMessage: gateState.errorMessage
            onRetry: gateState.retry()
            onOpenDownloads: gateState.openDownloads()
            onClearCacheAndRetry: gateState.clearCacheAndRetry()
        }
    }

    Component {
        id: onboardingView

        OnboardingPage {
            onDone: gateState.onOnboardingDone()
        }
    }

    Component {
        id: loginView

        LoginPage {
            gate: gateState
        }
    }

    Component {
        id: registerView

        RegisterPage {
            gate: gateState
        }
    }

    Component {
        id: shellView

        MainApp {}
    }

    // The downloads screen is the route table's "/downloads". While the table marks it not
    // built, a plain page with a way back stands in for it; once built, its screen loads here.
    Component {
        id: downloadsView

        Loader {
            readonly property var route: RouteTable.build("/downloads", undefined)

            objectName: "offlineDownloadsLoader"
            sourceComponent: route.built ? null : downloadsPlaceholder
            Component.onCompleted: {
                if (route.built)
                    setSource(route.source, route.properties);
            }
            onLoaded: {
                if (item && item.hasOwnProperty("back"))
                    item.back.connect(gateState.closeDownloads);
            }

            Component {
                id: downloadsPlaceholder

                GatePlaceholder {
                    title: "دانلودهای من"
                    showBack: true
                    onBack: gateState.closeDownloads()
                }
            }
        }
    }
}
