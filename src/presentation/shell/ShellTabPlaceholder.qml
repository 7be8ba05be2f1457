import QtQuick
import Nivra

// Stands in for a tab page that is not part of the app yet: it names the tab. Like every tab
// page it binds its animations to `tickersEnabled`, which the shell turns off while a full
// screen covers the tabs.
Item {
    id: page

    objectName: "tabPlaceholder"

    property string tabName: ""
    property int tabIndex: 0
    property bool tickersEnabled: true
    // A page that must survive leaving the view sets this (the lobby outside a room).
    property bool keepAlive: false

    Text {
        id: title

        anchors.centerIn: parent
        text: page.tabName
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font: Theme.displayMedium
    }

    Rectangle {
        id: pulse

        objectName: "tabPulse"
        anchors.top: title.bottom
        anchors.topMargin: 18
        anchors.horizontalCenter: parent.horizontalCenter
        width: 8
        height: 8
        radius: 4
        color: Theme.accent

        SequentialAnimation on opacity {
            objectName: "tabPulseAnimation"
            running: page.tickersEnabled && page.visible
            loops: Animation.Infinite

            NumberAnimation { from: 1; to: 0.25; duration: 900; easing.type: Easing.InOutSine }
            NumberAnimation { from: 0.25; to: 1; duration: 900; easing.type: Easing.InOutSine }
        }
    }
}
