import QtQuick
import Nivra

// The page of a route whose screen is not part of the app yet: it names the route.
Item {
    id: page

    objectName: "routePlaceholder"

    property string routeName: ""

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    Text {
        anchors.centerIn: parent
        text: page.routeName
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font: Theme.displayMedium
    }
}
