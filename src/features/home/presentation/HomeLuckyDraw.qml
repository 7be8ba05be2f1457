pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The lucky draw section: a card headed "قرعه‌ی شانس" with a strip of lamps, up to five
// scratch tickets, the confetti thrown when all are revealed, and a footer with the counter.
Item {
    id: root

    required property HomePageState state
    // The page's scroller: the lamps and the sheen run only near the viewport.
    property Flickable flick: null

    // Within 200 px of the visible area (measured on every scroll).
    property bool onScreen: false
    property bool entered: false

    // The section's animations (0..1).
    property real entrance: 0
    property real lights: 0
    property real sweep: 0
    property real boost: 0
    property real celebrate: 0
    property real spin: 0

    // Laid out right to left explicitly, like the kit's cards.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    implicitHeight: luckyState.hasPool ? frame.height + 52 : 0

    // The lamps' chase and the covers' sheen loop for as long as the section is in view. Without
    // a GPU (Qt's software renderer, or OpenGL over a software rasteriser) they hold still: each
    // of their steps repaints the scratch covers and draws a frame on the processor, without end
    // for a page left at rest.
    readonly property bool looping: root.onScreen && !root.RenderProfile.softwareRendering
    onLoopingChanged: root.checkOnScreen()

    function checkOnScreen() {
        if (!root.looping) {
            lightsAnim.stop();
            sweepAnim.stop();
        } else {
            if (!lightsAnim.running)
                lightsAnim.start();
            if (!sweepAnim.running)
                sweepAnim.start();
        }
        if (!root.onScreen)
            return;
        if (!root.entered) {
            root.entered = true;
            entranceAnim.restart();
        }
    }
    function measure() {
        if (!root.flick) {
            root.onScreen = true;
            return;
        }
        const top = root.mapToItem(root.flick, 0, 0).y;
        root.onScreen = top + root.height > -200 && top < root.flick.height + 200;
    }
    onOnScreenChanged: root.checkOnScreen()
    onHeightChanged: root.measure()
    // After the first layout (qmllint of Qt 6.4 wants Qt.callLater called through a local).
    Component.onCompleted: {
        const later = Qt.callLater;
        later(root.measure);
    }
    Connections {
        target: root.flick
        function onContentYChanged() {
            root.measure();
        }
        function onHeightChanged() {
            root.measure();
        }
        // The sections above growing as they are built move this one down the page.
        function onContentHeightChanged() {
            root.measure();
        }
    }

    LuckyDrawSectionState {
        id: luckyState

        objectName: "luckyDrawState"
        home: root.state
        onHideRequested: hideAnim.restart()
        onBoosted: boostAnim.restart()
        onCelebrated: celebrateAnim.restart()
        onRedrawingChanged: {
            if (luckyState.redrawing)
                spinAnim.restart();
            else if (root.entered)
                entranceAnim.restart();
        }
        onTicketsChanged: {
            if (root.entered && !luckyState.redrawing && root.entrance >= 1)
                entranceAnim.restart();
        }
    }

    NumberAnimation { id: entranceAnim; target: root; property: "entrance"; from: 0; to: 1; duration: 950 }
    NumberAnimation { id: hideAnim; target: root; property: "entrance"; to: 0; duration: 260; easing.type: Easing.InQuad }
    NumberAnimation { id: lightsAnim; target: root; property: "lights"; from: 0; to: 1; duration: 1100; loops: Animation.Infinite }
    NumberAnimation { id: sweepAnim; target: root; property: "sweep"; from: 0; to: 1; duration: 4500; loops: Animation.Infinite }
    NumberAnimation { id: boostAnim; target: root; property: "boost"; from: 0; to: 1; duration: 900 }
    NumberAnimation { id: celebrateAnim; target: root; property: "celebrate"; from: 0; to: 1; duration: 1500 }
    NumberAnimation { id: spinAnim; target: root; property: "spin"; from: 0; to: 1; duration: 850 }

    Item {
        id: frame

        objectName: "luckyDrawFrame"
        visible: luckyState.hasPool
        y: 52
        width: Math.min(1160, root.width - 36)
        x: (root.width - frame.width) / 2
        height: content.implicitHeight + 15 + 14

        KitShadow {
            objectName: "luckyFrameShadow"
            target: card
            radius: 26
            blur: 30
            offsetY: 12
            color: Qt.rgba(0, 0, 0, 0.4)
        }
        GradientBox {
            id: card

            objectName: "luckyFrameCard"
            anchors.fill: parent
            colors: ["#16151C", "#0E0D13"]
            stops: [0, 1]
            start: Qt.point(0, -1)
            end: Qt.point(0, 1)
            radius: 26
            borderColor: Qt.rgba(1, 1, 1, 0.07)
            borderWidth: 0.8
        }

        Column {
            id: content

            x: 16
            y: 15
            width: frame.width - 32
            spacing: 12

            // Header.
            Item {
                width: parent.width
                height: 38

                VioletBox {
                    id: tile

                    anchors.right: parent.right
                    width: 38
                    height: 38
                    radius: 12
                    KitIcon {
                        anchors.centerIn: parent
                        glyph: 0xE8B9
                        size: 19
                        color: "black"
                    }
                }
                KitShadow {
                    target: tile
                    radius: 12
                    blur: 16
                    offsetY: 6
                    color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.32)
                    z: -1
                }
                Column {
                    anchors.right: tile.left
                    anchors.rightMargin: 12
                    anchors.left: pill.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3

                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignRight
                        text: "قرعه‌ی شانس"
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(17)
                        font.weight: 800
                        lineHeight: 1.2
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideLeft
                        text: "بلیت‌ها را خراش بزن و پیشنهادِ شانست را ببین"
                        textFormat: Text.PlainText
                        color: "#666666"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(12)
                    }
                }
                // The new-draw pill.
                Item {
                    id: pill

                    objectName: "luckyRedraw"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: pillRow.implicitWidth + 28
                    height: 34
                    opacity: luckyState.redrawing ? 0.75 : 1

                    Behavior on opacity {
                        NumberAnimation {
                            duration: 200
                        }
                    }
                    KitShadow {
                        target: pillBox
                        radius: 13
                        blur: 14
                        offsetY: 4
                        color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.3)
                    }
                    VioletBox {
                        id: pillBox

                        anchors.fill: parent
                        radius: 13
                    }
                    Row {
                        id: pillRow

                        anchors.centerIn: parent
                        layoutDirection: Qt.RightToLeft
                        spacing: 7

                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: 0xEF4B
                            size: 14
                            color: "black"
                            rotation: luckyState.redrawing ? 360 * root.spin : 0
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "قرعه‌ی جدید"
                            textFormat: Text.PlainText
                            color: "black"
                            font.family: Theme.persianFamily
                            font.pointSize: Kit.pt(12.5)
                            font.weight: 800
                        }
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        onTapped: luckyState.redraw()
                    }
                }
            }

            // The lamps: a slow twinkle, and a running spot while a reveal or the
            // celebration plays.
            Item {
                objectName: "luckyLamps"
                width: parent.width
                height: 8

                Repeater {
                    model: 11

                    Rectangle {
                        id: lamp

                        required property int index
                        readonly property bool active: (root.boost > 0 && root.boost < 1) || (root.celebrate > 0 && root.celebrate < 1)
                        readonly property real base: 0.22 + 0.2 * (0.5 + 0.5 * Math.sin(2 * Math.PI * root.lights + 0.7 * lamp.index))
                        readonly property real chase: Math.max(0, 1 - Math.abs(lamp.index - 13 * root.lights) / 2.4)

                        width: 5
                        height: 5
                        radius: 2.5
                        y: 1.5
                        x: parent.width - 4 - 2.5 - lamp.index * (parent.width - 8 - 5) / 10
                        color: "#A78BFA"
                        opacity: Math.max(0, Math.min(1, lamp.active ? Math.max(lamp.base, lamp.chase) : lamp.base))
                    }
                }
            }

            // The tickets, with the confetti over them.
            Item {
                id: ticketsRow

                width: parent.width
                height: luckyState.ticketCount > 0 ? ticketsLayout.height : 240

                Row {
                    id: ticketsLayout

                    width: parent.width
                    layoutDirection: Qt.RightToLeft
                    spacing: 12

                    Repeater {
                        model: luckyState.tickets

                        HomeLuckyTicket {
                            required property int index
                            width: (ticketsRow.width - 12 * (luckyState.ticketCount - 1)) / Math.max(1, luckyState.ticketCount)
                            height: implicitHeight
                            visible: index < 5
                            section: luckyState
                            ticketCount: luckyState.ticketCount
                            entrance: root.entrance
                            sweep: root.sweep
                            live: root.onScreen
                        }
                    }
                }
                LuckyConfettiItem {
                    objectName: "luckyConfetti"
                    anchors.fill: parent
                    // Thrown only while the celebration plays: no empty layer over the tickets.
                    visible: root.celebrate > 0 && root.celebrate < 1
                    progress: root.celebrate
                    seed: luckyState.drawNumber
                    enabled: false
                }
            }

            // Footer.
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                layoutDirection: Qt.RightToLeft
                spacing: 10

                Rectangle {
                    width: counter.implicitWidth + 20
                    height: counter.implicitHeight + 10
                    radius: 9
                    color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.14)
                    Text {
                        id: counter

                        objectName: "luckyCounter"
                        anchors.centerIn: parent
                        text: luckyState.counterText
                        textFormat: Text.PlainText
                        color: "#C4B0FD"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(11.5)
                        font.weight: 700
                    }
                }
                Text {
                    objectName: "luckyHint"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, content.width - 120)
                    text: luckyState.hintText
                    textFormat: Text.PlainText
                    elide: Text.ElideLeft
                    maximumLineCount: 1
                    color: "#666666"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(11.5)
                }
            }
        }
    }
}
