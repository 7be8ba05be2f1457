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

    // The downloads screen comes from its own part of the app; until it is there, a plain page
    // stands in for it.
    Component {
        id: downloadsView

        Loader {
            objectName: "offlineDownloadsLoader"
            source: "qrc:/Nivra/OfflineDownloadsPage.qml"
            onLoaded: {
                if (item && item.hasOwnProperty("back"))
                    item.back.connect(gateState.closeDownloads);
            }
            onStatusChanged: {
                if (status === Loader.Error)
                    sourceComponent = downloadsPlaceholder;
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
