import QtQuick
import Nivra

// The violet gradient button of the sign-in forms (56 high, corner radius 18): a black label,
// or a small black progress ring while `loading`.
Rectangle {
    id: button

    property string label: ""
    property bool loading: false
    property bool enabledLook: true

    signal clicked()

    implicitHeight: 56
    radius: 18
    opacity: button.enabledLook ? 1 : 0.5
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.accentLight }
        GradientStop { position: 0.45; color: Theme.accent }
        GradientStop { position: 1; color: Theme.accentDeep }
    }

    Behavior on opacity { NumberAnimation { duration: 200 } }

    Text {
        anchors.centerIn: parent
        visible: !button.loading
        text: button.label
        textFormat: Text.PlainText
        color: "black"
        font.family: Theme.persianFamily
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    SplashSpinner {
        anchors.centerIn: parent
        visible: button.loading
        width: 22
        height: 22
        accent: "black"
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
