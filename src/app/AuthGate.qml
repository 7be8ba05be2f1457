import QtQuick
import Nivra

// The sign-in gate: decides between the splash, onboarding, the signed-in shell and the
// account screens. Until those screens exist it shows the start screen.
Item {
    id: gate

    objectName: "authGate"

    // The gate is where sign-in state and home data come into being.
    Component.onCompleted: {
        AppState.auth;
        AppState.bootstrap;
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    Column {
        anchors.centerIn: parent
        spacing: 12

        Text {
            objectName: "startTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "نیورا"
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font: Theme.displayLarge
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Nivra Streaming"
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.latinFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
            font.letterSpacing: 2
        }
    }
}
