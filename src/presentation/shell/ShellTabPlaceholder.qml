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
    // The profile tab's stand-in carries the own profile's settings button, so that settings
    // and sign-out stay reachable; the shell answers `settingsRequested`.
    property bool settingsButton: false

    signal settingsRequested()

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

    // Frosted pill at the top left, its left edge on the page margin, 22 px below the top.
    Item {
        id: settingsPill

        objectName: "profileSettingsButton"
        visible: page.settingsButton
        LayoutMirroring.enabled: false
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: Kit.contentPadding(page.width)
        anchors.topMargin: 22
        width: settingsLabel.implicitWidth + 32
        height: 40

        FrostedPane {
            anchors.fill: parent
            area: page
            fillColor: Theme.windowBackground
            sigma: 18
            radius: height / 2
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.45)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)
        }
        Text {
            id: settingsLabel

            anchors.centerIn: parent
            text: "تنظیمات"
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(12)
            font.weight: 700
        }
        MouseArea {
            anchors.fill: parent
            enabled: page.settingsButton
            cursorShape: Qt.PointingHandCursor
            onClicked: page.settingsRequested()
        }
    }
}
