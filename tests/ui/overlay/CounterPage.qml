import QtQuick

// A screen with state of its own: a counter, a scrolled list and a running animation.
Rectangle {
    id: page

    property string label: ""
    property string note: ""
    property int counter: 0
    property bool screenActive: true
    property real spin: 0
    readonly property alias spinning: spinAnimation.running

    objectName: "page-" + page.label
    color: page.label === "A" ? "#3b2a6b" : "#1f5a4a"

    ListView {
        objectName: "list-" + page.label
        anchors.fill: parent
        anchors.topMargin: 120
        clip: true
        model: 200
        delegate: Text {
            required property int index

            height: 40
            text: page.label + " " + index
            color: "#e0e0e0"
            font.pixelSize: 24
        }
    }

    Rectangle {
        objectName: "button-" + page.label
        width: 200
        height: 80
        x: 20
        y: 20
        color: "#ffb020"

        Text {
            anchors.centerIn: parent
            text: page.label + " " + page.counter
            font.pixelSize: 32
        }

        MouseArea {
            anchors.fill: parent
            onClicked: page.counter++
        }
    }

    Rectangle {
        x: 260
        y: 40
        width: 40
        height: 40
        color: "#ff5080"
        rotation: page.spin
    }

    Text {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        text: page.label + (page.note ? " · " + page.note : "")
        color: "white"
        font.pixelSize: 72
    }

    NumberAnimation on spin {
        id: spinAnimation

        from: 0
        to: 360
        duration: 4000
        loops: Animation.Infinite
        running: page.screenActive
    }
}
