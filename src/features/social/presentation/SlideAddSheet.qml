pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The add sheet of the slider management screen (also opened by a card's edit button): a name,
// a link, the cover box, the display duration and "تایید و ذخیره", which only closes the sheet
// with "به زودی". The fields keep nothing: the owner makes a new sheet for every opening.
PremiumSheet {
    id: root

    required property ManageSliderScreenState sliderState

    signal confirmed()

    objectName: "slideAddSheet"

    component FieldLabel: Text {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignRight
        textFormat: Text.PlainText
        color: Theme.textSubdued
        font.family: Theme.persianFamily
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    component TextInputBox: Rectangle {
        id: box

        property string hint: ""

        width: parent ? parent.width : 0
        height: 46
        radius: 12
        color: "#0F0F12"
        border.width: 0.5
        border.color: "#2A2A30"

        TextField {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            placeholderText: box.hint
            placeholderTextColor: "#6A6A6A"
            color: "white"
            verticalAlignment: TextInput.AlignVCenter
            horizontalAlignment: TextInput.AlignRight
            selectByMouse: true
            font.family: Theme.latinFamily
            font.pixelSize: 14
            background: null
        }
    }

    Column {
        width: parent.width
        spacing: 12

        ModalHeader {
            width: parent.width
            title: "افزودن تبلیغ جدید"
        }
        FieldLabel { text: "عنوان تبلیغ (برای مدیریت)" }
        TextInputBox {
            objectName: "slideNameField"
            hint: "مثلاً: کمپین تابستانه"
        }
        FieldLabel { text: "لینک اسلایدر (اختیاری)" }
        TextInputBox {
            objectName: "slideLinkField"
            hint: "https://example.com/summer"
        }
        FieldLabel { text: "تصویر پوستر (۲۱۷۲ × ۷۲۴ پیکسل)" }
        Rectangle {
            objectName: "slideCoverBox"
            width: parent.width
            height: 80
            radius: 12
            color: "#0F0F12"
            border.width: 0.5
            border.color: "#2A2A30"

            Column {
                anchors.centerIn: parent
                spacing: 4

                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    glyph: 57394
                    size: 22
                    color: "#8A8A8A"
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "انتخاب کاور"
                    textFormat: Text.PlainText
                    color: "#8A8A8A"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
            }
        }
        FieldLabel { text: "مدت زمان نمایش" }
        Flow {
            width: parent.width
            spacing: 8
            layoutDirection: Qt.RightToLeft

            Repeater {
                model: root.sliderState.durations

                delegate: Rectangle {
                    id: chip

                    required property string modelData
                    required property int index
                    readonly property bool selected: root.sliderState.durationIndex === chip.index

                    objectName: "slideDuration" + chip.index
                    width: chipText.implicitWidth + 26
                    height: 34
                    radius: 17
                    color: chip.selected ? "transparent" : "#1A1A1F"
                    border.width: chip.selected ? 0 : 0.5
                    border.color: "#2A2A30"

                    VioletBox {
                        anchors.fill: parent
                        radius: 17
                        opacity: chip.selected ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 200 } }
                    }
                    Text {
                        id: chipText

                        anchors.centerIn: parent
                        text: chip.modelData
                        textFormat: Text.PlainText
                        color: chip.selected ? "black" : "#8A8A8A"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                        font.weight: 700
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.sliderState.durationIndex = chip.index
                    }
                }
            }
        }
        Item { width: 1; height: 4 }
        MetallicButton {
            objectName: "slideAddConfirm"
            width: parent.width
            height: 48
            label: "تایید و ذخیره"
            primary: true
            onTapped: {
                root.close();
                root.confirmed();
            }
        }
    }
}
