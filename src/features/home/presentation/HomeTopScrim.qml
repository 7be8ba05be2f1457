import QtQuick

// The band behind the header: black from 92 % at the top to clear, so the header stays
// readable over posters. It takes no pointer input.
Rectangle {
    property real topInset: 0

    objectName: "homeTopScrim"
    height: 112 + topInset
    enabled: false
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.92) }
        GradientStop { position: 0.45; color: Qt.rgba(0, 0, 0, 0.58) }
        GradientStop { position: 0.78; color: Qt.rgba(0, 0, 0, 0.22) }
        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0) }
    }
}
