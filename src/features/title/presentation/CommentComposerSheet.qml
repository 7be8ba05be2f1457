pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nivra

// The composer: a new comment with the four-criteria rating and the spoiler switch, or a
// reply (text only). Behaviour lives in CommentComposerState.
PremiumSheet {
    id: root

    property var tab
    property var parentCommentId
    property string replyToName
    readonly property alias composer: state

    objectName: "commentComposerSheet"
    onClosed: state.closed()

    CommentComposerState {
        id: state

        tab: root.tab
        parentCommentId: root.parentCommentId
        replyToName: root.replyToName
        onCloseRequested: root.close()
    }

    Column {
        width: parent.width
        spacing: 16

        Item {
            width: parent.width
            height: headingText.implicitHeight

            Text {
                id: headingText

                objectName: "composerHeading"
                anchors.right: parent.right
                anchors.left: closeGlyph.right
                anchors.leftMargin: 10
                text: state.heading
                elide: Text.ElideLeft
                horizontalAlignment: Text.AlignRight
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(18)
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.3
            }
            KitIcon {
                id: closeGlyph

                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE579
                size: 20
                color: "#666666"

                TapHandler {
                    onTapped: root.close()
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 4 * 21 + 28
            radius: 16
            color: "#0A0A0A"

            TextArea {
                id: field

                objectName: "commentField"
                anchors.fill: parent
                anchors.margins: 6
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignRight
                placeholderText: "نظر خود را بنویسید..."
                placeholderTextColor: "#666666"
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(14)
                background: null
                text: state.text
                onTextChanged: state.text = field.text
            }
        }

        Text {
            visible: !state.replyMode
            width: parent.width
            text: "امتیازات شما:"
            horizontalAlignment: Text.AlignRight
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(16)
            font.weight: Font.Bold
            font.letterSpacing: -0.2
        }
        Rectangle {
            objectName: "ratingCriteriaBox"
            visible: !state.replyMode
            width: parent.width
            height: criteriaColumn.implicitHeight + 40
            radius: 28
            color: "#0A0A0A"

            Column {
                id: criteriaColumn

                x: 20
                y: 20
                width: parent.width - 40
                spacing: 28

                Repeater {
                    model: state.criteriaLabels

                    CommentRatingRow {
                        required property string modelData
                        required property int index

                        objectName: "ratingRow_" + index
                        width: parent.width
                        label: modelData
                        // "state" here would be the row's own state name.
                        value: root.composer.criteria[index]
                        onStarTapped: (star, rightHalf) => root.composer.tapStar(index, star, rightHalf)
                    }
                }
            }
        }
        Rectangle {
            visible: !state.replyMode
            width: parent.width
            height: 70
            radius: 28
            color: "#0A0A0A"

            CommentRatingRow {
                objectName: "ratingSummary"
                x: 20
                width: parent.width - 40
                anchors.verticalCenter: parent.verticalCenter
                label: "امتیاز کلی"
                isSummary: true
                value: state.overall
                summaryText: state.summaryText(state.overall)
            }
        }

        // The spoiler switch; a reply's request has no place for the flag, so a reply sheet
        // does not offer it.
        Rectangle {
            objectName: "spoilerRow"
            visible: !state.replyMode
            width: parent.width
            height: 56
            radius: 16
            color: "#0A0A0A"

            Text {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "آیا نظر شما داستان را لو می‌دهد؟"
                color: state.hasSpoiler ? "white" : "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(12.5)
                font.weight: Font.DemiBold
            }
            Rectangle {
                objectName: "spoilerSwitch"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 26
                radius: 13
                color: state.hasSpoiler ? "white" : "#1A1A1A"
                border.width: 0.5
                border.color: state.hasSpoiler ? "white" : "#222222"

                Behavior on color {
                    ColorAnimation {
                        duration: 200
                    }
                }
                Rectangle {
                    width: 22
                    height: 22
                    radius: 11
                    y: 2
                    x: state.hasSpoiler ? parent.width - width - 2 : 2
                    color: state.hasSpoiler ? "black" : "#666666"

                    Behavior on x {
                        NumberAnimation {
                            duration: 200
                            easing.type: Easing.OutCubic
                        }
                    }
                }
                TapHandler {
                    onTapped: state.hasSpoiler = !state.hasSpoiler
                }
            }
        }

        Item {
            objectName: "commentSend"
            width: parent.width
            height: 52

            VioletBox {
                anchors.fill: parent
                visible: state.hasText
                radius: 18
            }
            Rectangle {
                anchors.fill: parent
                radius: 18
                color: state.hasText ? "transparent" : "#1A1A1A"
                border.width: 0.6
                border.color: state.hasText ? Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.18) : "#222222"
            }
            Text {
                anchors.centerIn: parent
                visible: !state.submitting
                text: state.sendLabel
                color: state.hasText ? "black" : "#666666"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(15)
                font.weight: Font.ExtraBold
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: state.submitting
                running: state.submitting
                width: 22
                height: 22
            }
            TapHandler {
                enabled: state.hasText && !state.submitting
                onTapped: state.submit()
            }
        }
    }
}
