import QtQuick
import Nivra

// One of the user's comments: the title's poster, name and year, the text (a spoiler greyed and
// struck through), the rating, likes, replies and age. Tappable as a whole.
Rectangle {
    id: root

    required property var row

    signal tapped()

    implicitHeight: Math.max(70, body.implicitHeight) + 24
    radius: 16
    color: "#141414"
    border.width: 0.5
    border.color: "#222222"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    MouseArea {
        anchors.fill: parent
        cursorShape: root.row.opens ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapped()
    }

    Rectangle {
        id: poster

        objectName: "userCommentPoster"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        width: 50
        height: 70
        radius: 10
        gradient: Gradient {
            GradientStop { position: 0; color: "#24242C" }
            GradientStop { position: 1; color: "#121216" }
        }

        KitIcon {
            anchors.centerIn: parent
            visible: root.row.posterUrl.length === 0
            glyph: 59347
            size: 20
            color: "#666666"
        }
        RoundedImage {
            anchors.fill: parent
            radius: 10
            decodeWidth: 120
            url: root.row.posterUrl
            visible: ready
        }
    }
    Column {
        id: body

        anchors.right: poster.left
        anchors.rightMargin: 12
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.top: parent.top
        anchors.topMargin: 12
        spacing: 6

        Row {
            anchors.right: parent.right
            layoutDirection: Qt.RightToLeft
            spacing: 8

            Text {
                objectName: "userCommentTitle"
                width: Math.min(implicitWidth, body.width - 60)
                text: root.row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 14
                font.weight: 700
            }
            Text {
                visible: root.row.year.length > 0
                text: root.row.year
                textFormat: Text.PlainText
                color: "#8A8A8A"
                font.family: Theme.persianFamily
                font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            objectName: "userCommentText"
            width: parent.width
            text: root.row.comment
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
            color: root.row.spoiler ? "#6A6A6A" : "#D0D0D0"
            font.strikeout: root.row.spoiler
            font.family: Theme.persianFamily
            font.pixelSize: 13
        }
        Item {
            width: parent.width
            height: 20

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                layoutDirection: Qt.RightToLeft
                spacing: 4

                KitIcon {
                    visible: root.row.ratingText.length > 0
                    glyph: 61865
                    size: 13
                    color: "#A78BFA"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "userCommentRating"
                    visible: root.row.ratingText.length > 0
                    text: root.row.ratingText
                    textFormat: Text.PlainText
                    color: "#A78BFA"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
                Item { width: root.row.ratingText.length > 0 ? 10 : 0; height: 1 }
                KitIcon {
                    glyph: 59809
                    size: 13
                    color: "#FF453A"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "userCommentLikes"
                    text: root.row.likesText
                    textFormat: Text.PlainText
                    color: "#B0B0B0"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
                Item { width: 10; height: 1 }
                KitIcon {
                    glyph: 58597
                    size: 13
                    color: "#8A8A8A"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "userCommentReplies"
                    text: root.row.repliesText
                    textFormat: Text.PlainText
                    color: "#B0B0B0"
                    font.family: Theme.persianFamily
                    font.pixelSize: 12
                }
            }
            Text {
                objectName: "userCommentAge"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: root.row.ageText.length > 0
                text: root.row.ageText
                textFormat: Text.PlainText
                color: "#6A6A6A"
                font.family: Theme.persianFamily
                font.pixelSize: 11
            }
        }
    }
}
