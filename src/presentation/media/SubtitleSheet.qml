pragma ComponentBehavior: Bound

import QtQuick
import Nivra

// The subtitle settings of either player: a 360 px panel that slides in from the right edge over
// a darkened player, with the twelve style settings and a live preview. Every committed change
// is drawn at once and mirrored into libmpv by the state, which also stores it. While it slides
// out the scrim stays, so nothing under it takes a tap before it is gone.
Item {
    id: root

    required property SubtitleState subtitles
    // How long the panel slides (the title player's 140 ms, the room's 260 ms).
    property int slideDuration: 140
    // 0 closed, 1 open.
    property real t: root.subtitles.sheetOpen ? 1 : 0
    Behavior on t {
        NumberAnimation {
            duration: root.slideDuration
        }
    }

    visible: root.t > 0
    objectName: "subtitleSheet"

    component SectionTitle: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        color: "#9E9E9E"
        font.family: Theme.persianFamily
        font.pixelSize: 12
        font.weight: Font.Bold
    }

    component ToggleRow: Rectangle {
        id: toggle

        property string label: ""
        property bool checked: false
        signal toggled(bool value)

        width: parent ? parent.width : 0
        height: 48
        radius: 14
        color: "#1C1C1E"

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: toggle.label
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
        Rectangle {
            objectName: "toggleSwitch"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 24
            radius: 12
            color: toggle.checked ? Theme.accent : "#3A3A3C"

            // On: a black knob at the right end of the violet pill; off: a white one at the left.
            Rectangle {
                objectName: "toggleKnob"
                width: 20
                height: 20
                radius: 10
                y: 2
                x: toggle.checked ? parent.width - width - 2 : 2
                color: toggle.checked ? "black" : "white"
            }
        }
        TapHandler {
            onTapped: toggle.toggled(!toggle.checked)
        }
    }

    component StyleChip: Rectangle {
        id: chip

        property string label: ""
        property bool selected: false
        signal chosen()

        width: chipText.implicitWidth + 28
        height: 36
        radius: 12
        color: chip.selected ? Qt.rgba(0.655, 0.545, 0.98, 0.18) : "#1C1C1E"
        border.width: 1
        border.color: chip.selected ? Theme.accent : "#2C2C2E"

        Text {
            id: chipText

            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? Theme.accent : "#9E9E9E"
            font.family: Theme.persianFamily
            font.pixelSize: 13
            font.weight: chip.selected ? Font.Bold : Font.Normal
        }
        TapHandler {
            onTapped: chip.chosen()
        }
    }

    component ColorDot: Item {
        id: dot

        property color dotColor: "white"
        property bool selected: false
        signal chosen()

        width: 36
        height: 36

        Rectangle {
            anchors.centerIn: parent
            width: 44
            height: 44
            radius: 22
            visible: dot.selected
            color: Qt.rgba(0.655, 0.545, 0.98, 0.22)
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: dot.dotColor
            border.width: dot.selected ? 3 : 1
            border.color: dot.selected ? Theme.accent : "#5A5A5E"
        }
        KitIcon {
            anchors.centerIn: parent
            visible: dot.selected
            glyph: 0xE3D7
            size: 16
            color: "black"
        }
        TapHandler {
            onTapped: dot.chosen()
        }
    }

    component LabelledSlider: Row {
        id: ls

        property string startLabel: ""
        property string endLabel: ""
        property string sliderName: ""
        property real from: 0
        property real to: 1
        property int divisions: 0
        property real value: 0
        property string valueLabel: ""
        signal reported(real value)
        signal ended(real value)

        width: parent ? parent.width : 0
        spacing: 8

        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            text: ls.startLabel
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: "#9E9E9E"
            font.family: Theme.persianFamily
            font.pixelSize: 11
        }
        SmoothSlider {
            objectName: ls.sliderName
            width: ls.width - 104
            from: ls.from
            to: ls.to
            divisions: ls.divisions
            externalValue: ls.value
            label: ls.valueLabel
            onValueReported: v => ls.reported(v)
            onChangeEnded: v => ls.ended(v)
            activeColor: "#A78BFA"
            inactiveColor: "#222222"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            text: ls.endLabel
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: "#9E9E9E"
            font.family: Theme.persianFamily
            font.pixelSize: 11
        }
    }

    // The darkened player; a tap closes the sheet. A mouse area, not a tap handler: pointer
    // handlers still see the presses that the panel above takes, so every tap on a row of the
    // panel closed the sheet too.
    Rectangle {
        objectName: "subtitleSheetScrim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55 * root.t)

        MouseArea {
            anchors.fill: parent
            onClicked: root.subtitles.closeSheet()
        }
    }

    Rectangle {
        id: panel

        objectName: "subtitleSheetPanel"
        width: 360
        height: root.height
        // Against the right edge whatever the layout direction.
        x: root.width - width + (1 - root.t) * width
        radius: 24
        color: "#141414"
        border.width: 1
        border.color: "#222226"

        // Square corners on the screen's edge.
        Rectangle {
            x: panel.width - 30
            width: 30
            height: panel.height
            color: panel.color
        }
        // Taps on the panel stay on it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: function (wheel) { wheel.accepted = true; }
        }

        Item {
            id: header

            x: 0
            y: 0
            width: panel.width
            height: 64

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "تنظیمات زیرنویس"
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.persianFamily
                font.pixelSize: 18
                font.weight: Font.ExtraBold
            }
            Rectangle {
                objectName: "subtitleSheetClose"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 18
                color: "#1F1F22"

                KitIcon {
                    anchors.centerIn: parent
                    glyph: 0xE579
                    size: 16
                    color: Theme.textPrimary
                }
                TapHandler {
                    onTapped: root.subtitles.closeSheet()
                }
            }
        }

        Flickable {
            id: list

            objectName: "subtitleSheetList"
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            x: 20
            width: panel.width - 40
            contentHeight: content.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: content

                width: list.width
                spacing: 10

                SectionTitle { text: "وضعیت زیرنویس" }
                ToggleRow {
                    objectName: "subtitleEnabledToggle"
                    label: "نمایش زیرنویس"
                    checked: root.subtitles.enabled
                    onToggled: v => root.subtitles.change("subtitles_enabled", v, true)
                }

                SectionTitle { text: "اندازه فونت" }
                LabelledSlider {
                    startLabel: "کوچک"
                    endLabel: "بزرگ"
                    sliderName: "subtitleSizeSlider"
                    from: 16
                    to: 64
                    divisions: 48
                    value: Math.max(16, Math.min(64, root.subtitles.fontSize))
                    onReported: v => root.subtitles.change("sub_font_size", v, false)
                    onEnded: v => root.subtitles.change("sub_font_size", v, true)
                }

                SectionTitle { text: "مکان زیرنویس" }
                LabelledSlider {
                    startLabel: "پایین"
                    endLabel: "بالا"
                    from: 20
                    to: 280
                    divisions: 26
                    value: root.subtitles.bottomOffset
                    onReported: v => root.subtitles.change("sub_bottom_offset", v, false)
                    onEnded: v => root.subtitles.change("sub_bottom_offset", v, true)
                }

                SectionTitle { text: "زمان‌بندی زیرنویس (ثانیه)" }
                LabelledSlider {
                    startLabel: "زودتر"
                    endLabel: "دیرتر"
                    sliderName: "subtitleDelaySlider"
                    from: -10
                    to: 10
                    divisions: 200
                    valueLabel: root.subtitles.delayLabel
                    value: root.subtitles.delayMs / 1000
                    onReported: v => root.subtitles.change("sub_delay_s", v, false)
                    onEnded: v => root.subtitles.change("sub_delay_s", v, true)
                }
                Text {
                    objectName: "subtitleDelayCaption"
                    width: parent.width
                    text: root.subtitles.delayCaption
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: "#BDBDBD"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }

                SectionTitle { text: "ضخامت فونت" }
                Row {
                    spacing: 8

                    StyleChip {
                        objectName: "subtitleWeightNormal"
                        label: "نرمال"
                        selected: root.subtitles.fontWeight === 400
                        onChosen: root.subtitles.change("sub_font_weight", 400, true)
                    }
                    StyleChip {
                        objectName: "subtitleWeightMedium"
                        label: "متوسط"
                        selected: root.subtitles.fontWeight === 500
                        onChosen: root.subtitles.change("sub_font_weight", 500, true)
                    }
                    StyleChip {
                        objectName: "subtitleWeightBold"
                        label: "پررنگ"
                        selected: root.subtitles.fontWeight === 700 || root.subtitles.fontWeight === 800
                        onChosen: root.subtitles.change("sub_font_weight", 700, true)
                    }
                }

                SectionTitle { text: "رنگ متن" }
                Flow {
                    width: parent.width
                    spacing: 10

                    Repeater {
                        model: root.subtitles.textPalette

                        ColorDot {
                            id: dot1

                            required property var modelData
                            required property int index

                            objectName: "subtitleTextColor" + dot1.index
                            dotColor: dot1.modelData
                            selected: root.subtitles.textColorIndex === dot1.index
                            onChosen: root.subtitles.change("sub_color", dot1.index, true)
                        }
                    }
                }

                ToggleRow {
                    objectName: "subtitleBgToggle"
                    label: "فعال‌سازی رنگ پس‌زمینه"
                    checked: root.subtitles.bgEnabled
                    onToggled: v => root.subtitles.change("sub_bg_enabled", v, true)
                }

                SectionTitle { text: "رنگ پس‌زمینه" }
                Flow {
                    width: parent.width
                    spacing: 10

                    Repeater {
                        model: root.subtitles.backgroundPalette

                        ColorDot {
                            id: dot2

                            required property var modelData
                            required property int index

                            objectName: "subtitleBgColor" + dot2.index
                            dotColor: dot2.modelData
                            selected: root.subtitles.bgColorIndex === dot2.index
                            onChosen: root.subtitles.change("sub_bg_color", dot2.index, true)
                        }
                    }
                }

                SectionTitle { text: "شفافیت پس‌زمینه" }
                LabelledSlider {
                    startLabel: "شفاف"
                    endLabel: "کاملاً مات"
                    from: 0
                    to: 1
                    divisions: 20
                    value: root.subtitles.bgOpacity
                    onReported: v => root.subtitles.change("sub_bg_opacity", v, false)
                    onEnded: v => root.subtitles.change("sub_bg_opacity", v, true)
                }

                ToggleRow {
                    objectName: "subtitleStrokeToggle"
                    label: "فعال‌سازی استروک (حاشیه متن)"
                    checked: root.subtitles.strokeEnabled
                    onToggled: v => root.subtitles.change("sub_stroke_enabled", v, true)
                }

                SectionTitle { text: "رنگ استروک" }
                Flow {
                    width: parent.width
                    spacing: 10

                    Repeater {
                        model: root.subtitles.strokePalette

                        ColorDot {
                            id: dot3

                            required property var modelData
                            required property int index

                            objectName: "subtitleStrokeColor" + dot3.index
                            dotColor: dot3.modelData
                            selected: root.subtitles.strokeColorIndex === dot3.index
                            onChosen: root.subtitles.change("sub_stroke_color", dot3.index, true)
                        }
                    }
                }

                SectionTitle { text: "اندازه استروک" }
                LabelledSlider {
                    startLabel: "نازک"
                    endLabel: "ضخیم"
                    from: 0.5
                    to: 5
                    divisions: 18
                    value: root.subtitles.strokeSize
                    onReported: v => root.subtitles.change("sub_stroke_size", v, false)
                    onEnded: v => root.subtitles.change("sub_stroke_size", v, true)
                }

                SectionTitle { text: "پیش‌نمایش" }
                Item {
                    objectName: "subtitlePreview"
                    width: parent.width
                    height: 150
                    clip: true

                    // A diagonal wash standing in for the video.
                    Rectangle {
                        width: Math.sqrt(parent.width * parent.width + parent.height * parent.height)
                        height: width
                        anchors.centerIn: parent
                        rotation: -45
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#23324F" }
                            GradientStop { position: 0.35; color: "#3D2E56" }
                            GradientStop { position: 0.7; color: "#6B3FA0" }
                            GradientStop { position: 1; color: "#20222B" }
                        }
                    }
                    SubtitleBox {
                        subtitles: root.subtitles
                        text: "نمونه زیرنویس"
                        maxWidth: parent.width - 16
                        width: implicitWidth
                        height: implicitHeight
                        anchors.centerIn: parent
                    }
                }
            }
        }
    }
}
