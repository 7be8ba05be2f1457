import QtQuick
import Nivra

// The page of a route whose screen is not part of the app yet: it names the route. It takes
// every setting the route table hands to a screen, so the table can fill it like the real one.
Item {
    id: page

    objectName: "routePlaceholder"

    property string routeName: ""
    // The raw argument, for screens that read it themselves ("/player").
    property var routeArgument
    property var movie
    property var scrollToCommentId
    property var highlightReplyId
    property var embedded
    property var category
    property var startAtCreate
    property var playlistId
    property var actorId
    property var userId
    property var initialValue
    property var reelId
    property var openTarget
    property var initialTab
    property var filterType
    property var filterValue
    property var persianLabel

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

    // A full screen takes every press, so nothing reaches the tabs below it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        z: -1
    }
}
