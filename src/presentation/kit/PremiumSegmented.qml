pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The segmented tab control: equal slots for up to 5 options, a scrollable strip of 80 px slots
// beyond. Reports taps (also on the selected slot); the caller passes the new index back.
Rectangle {
    id: root

    property var options: []
    property int selectedIndex: 0
    property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property bool strip: Kit.segmentedUsesStrip(root.options.length)
    readonly property alias stripView: stripList
    readonly property real stripStart: stripList.originX + stripList.contentWidth - stripList.width
    // How far the strip is scrolled from its start (the right end).
    readonly property real stripOffset: root.strip ? root.stripStart - stripList.contentX : 0

    signal indexTapped(int index)

    // After the strip has laid out. Qt 6.4's qmllint types Qt.callLater as a plain value and
    // rejects a direct call, so the call goes through a local.
    function scrollToActiveLater() {
        const later = Qt.callLater;
        later(root.scrollToActive);
    }
    function scrollToActive() {
        if (!root.strip)
            return;
        const maxExtent = Math.max(0, stripList.contentWidth - stripList.width);
        scrollAnim.stop();
        // The strip runs right to left: offset 0 is its right end.
        scrollAnim.to = root.stripStart - Kit.segmentedScrollTarget(root.selectedIndex, root.windowWidth, maxExtent);
        scrollAnim.start();
    }

    implicitHeight: 38
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    radius: 14
    color: Theme.windowBackground
    border.width: 0.5
    border.color: Theme.border
    clip: true
    onSelectedIndexChanged: root.scrollToActive()
    onStripChanged: if (root.strip) root.scrollToActiveLater()
    Component.onCompleted: if (root.strip) root.scrollToActiveLater()

    NumberAnimation {
        id: scrollAnim

        target: stripList
        property: "contentX"
        duration: 300
        easing.type: Easing.OutCubic
    }
    Row {
        objectName: "segmentedEqual"
        anchors.fill: parent
        visible: !root.strip
        layoutDirection: Qt.RightToLeft

        Repeater {
            model: root.strip ? 0 : root.options.length

            SegmentedSlot {
                required property int index

                width: root.width / Math.max(1, root.options.length)
                height: root.height
                label: String(root.options[index])
                selected: index === root.selectedIndex
                onTapped: root.indexTapped(index)
            }
        }
    }
    ListView {
        id: stripList

        objectName: "segmentedStrip"
        anchors.fill: parent
        visible: root.strip
        orientation: ListView.Horizontal
        RowScroll.enabled: true
        layoutDirection: Qt.RightToLeft
        boundsBehavior: Flickable.StopAtBounds
        model: root.strip ? root.options.length : 0
        delegate: SegmentedSlot {
            required property int index

            width: 80
            height: root.height
            label: String(root.options[index])
            selected: index === root.selectedIndex
            onTapped: root.indexTapped(index)
        }
    }
}
