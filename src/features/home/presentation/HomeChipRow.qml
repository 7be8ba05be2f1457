import QtQuick
import Nivra

// A horizontally scrolling row of chips, with an optional trailing "بیشتر" chip.
// No bound components here: Qt 6.4 cannot build the footer of a bound list that is built in the
// background (the chips are), and the "بیشتر" chip was missing. Delegates and the footer reach
// the row through the attached view.
ListView {
    id: root

    property real side: 16
    property bool showMore: false
    property bool moreBusy: false

    signal chipTapped(int index)
    signal moreTapped

    implicitHeight: 50 + 12
    topMargin: 6
    bottomMargin: 6
    orientation: ListView.Horizontal
    layoutDirection: Qt.RightToLeft
    boundsBehavior: Flickable.DragAndOvershootBounds
    // A sideways wheel or swipe, and Shift with the wheel, scroll the row; a plain wheel the page.
    RowScroll.enabled: true
    leftMargin: root.side
    rightMargin: root.side
    spacing: 8
    clip: false

    delegate: HoverLift {
        id: chip

        required property int index
        required property string label
        readonly property HomeChipRow row: chip.ListView.view as HomeChipRow

        width: chipText.implicitWidth + 36
        height: 50
        liftScale: 1.025
        lift: 0.012
        shadowRadius: 20

        Rectangle {
            width: chip.width
            height: chip.height
            radius: 20
            color: "#17171B"
            border.width: 1
            border.color: "#2C2C32"
            Text {
                id: chipText

                anchors.centerIn: parent
                text: chip.label
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13)
                font.weight: 600
                font.letterSpacing: -0.2
            }
            TapHandler {
                onTapped: chip.row.chipTapped(chip.index)
            }
        }
    }

    footer: Item {
        id: footerBox

        readonly property HomeChipRow row: footerBox.ListView.view as HomeChipRow

        width: footerBox.row.showMore ? more.width + 8 : 0
        height: 50

        HoverLift {
            id: more

            objectName: "chipsMore"
            visible: footerBox.row.showMore
            anchors.right: parent.right
            width: moreRow.implicitWidth + 36
            height: 50
            liftScale: 1.025
            lift: 0.012
            shadowRadius: 20

            KitShadow {
                target: moreBox
                radius: 20
                blur: 14
                offsetY: 4
                color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.3)
            }
            VioletBox {
                id: moreBox

                width: more.width
                height: more.height
                radius: 20
            }
            Row {
                id: moreRow

                anchors.centerIn: moreBox
                layoutDirection: Qt.RightToLeft
                spacing: 6

                Item {
                    width: 14
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    KitIcon {
                        anchors.centerIn: parent
                        visible: !footerBox.row.moreBusy
                        glyphName: "plus"
                        size: 13
                        color: Qt.rgba(0, 0, 0, 0.87)
                    }
                    // The busy form: a small turning arrow in place of the plus.
                    KitIcon {
                        anchors.centerIn: parent
                        visible: footerBox.row.moreBusy
                        glyph: 0xEF4B
                        size: 12
                        color: Qt.rgba(0, 0, 0, 0.87)
                        RotationAnimator on rotation {
                            from: 0
                            to: 360
                            duration: 900
                            loops: Animation.Infinite
                            running: footerBox.row.moreBusy
                        }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "بیشتر"
                    textFormat: Text.PlainText
                    color: Qt.rgba(0, 0, 0, 0.87)
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(13)
                    font.weight: 700
                }
            }
            TapHandler {
                enabled: !footerBox.row.moreBusy
                onTapped: footerBox.row.moreTapped()
            }
        }
    }
}
