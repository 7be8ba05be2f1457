pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The header of the title page: a desktop form (poster at the right, texts beside it) from
// 800 px, a stacked centred form below. It reads only the page state's title.
Item {
    id: root

    property TitlePageState pageState
    property bool desktop: true
    property real padding: 28
    property real topInset: 0

    // The stacked form is at least 1.3 times as tall as it is wide, and taller when what it stacks
    // needs more (a narrow window wraps the title and the summary onto more lines): the page's
    // buttons follow right below it.
    implicitHeight: root.desktop ? 560 : Math.max(root.width * 1.3, stackedColumn.implicitHeight + 16)
    height: implicitHeight

    TitleBackdrop {
        objectName: "titleBackdrop"
        anchors.fill: parent
        url: root.pageState ? root.pageState.backdropUrl : ""
    }
    // The veil over the backdrop: a tint, the fade into the page and a violet glow at the top.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, root.desktop ? 0.15 : 0.05)
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, root.desktop ? 0.82 : 0.88) }
            GradientStop { position: root.desktop ? 0.55 : 0.55; color: root.desktop ? Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.7) : Qt.rgba(0, 0, 0, 0.7) }
            GradientStop { position: root.desktop ? 0.56 : 0.85; color: root.desktop ? Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.7) : Qt.rgba(0x0A / 255, 0x0A / 255, 0x0A / 255, 0.75) }
            GradientStop { position: 1; color: "#0A0A0A" }
        }
    }
    Rectangle {
        visible: root.desktop
        anchors.horizontalCenter: parent.horizontalCenter
        y: -height / 2
        width: parent.width * 1.2
        height: parent.height * 1.2
        radius: width / 2
        gradient: Gradient {
            GradientStop { position: 0.5; color: Qt.rgba(0x7C / 255, 0x3A / 255, 0xED / 255, 0.10) }
            GradientStop { position: 1; color: "transparent" }
        }
        opacity: 0.6
    }

    // Desktop form.
    Item {
        visible: root.desktop
        anchors.fill: parent
        anchors.leftMargin: root.padding
        anchors.rightMargin: root.padding
        anchors.topMargin: root.topInset + 64
        anchors.bottomMargin: 16

        TitlePoster {
            id: desktopPoster

            objectName: "titleDesktopPoster"
            anchors.right: parent.right
            anchors.top: parent.top
            width: 260
            height: 390
            url: root.pageState ? root.pageState.posterUrl : ""
            score: root.pageState ? root.pageState.desktopImdb : ""
        }
        Column {
            anchors.right: desktopPoster.left
            anchors.rightMargin: 40
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: 16
            spacing: 0

            Text {
                objectName: "titleName"
                width: parent.width
                text: root.pageState ? root.pageState.title : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(34)
                font.weight: 900
                font.letterSpacing: -0.6
                lineHeight: 1.15
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
            }
            Item {
                width: 1
                height: secondTitle.visible ? 4 : 0
            }
            Text {
                id: secondTitle

                objectName: "titleSecondName"
                visible: text.length > 0
                width: parent.width
                text: root.pageState ? root.pageState.secondTitle : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                color: Qt.rgba(1, 1, 1, 0.55)
                font.family: Theme.latinFamily
                font.pointSize: Kit.pt(16)
                font.weight: 500
                font.letterSpacing: 0.2
                elide: Text.ElideRight
            }
            Item { width: 1; height: 14 }
            TitleFactsLine {
                objectName: "titleFacts"
                width: parent.width
                facts: root.pageState ? root.pageState.desktopFacts : []
            }
            Item { width: 1; height: 14 }
            Flow {
                width: parent.width
                layoutDirection: Qt.RightToLeft
                spacing: 6

                Repeater {
                    model: root.pageState ? root.pageState.genres : []

                    TitleGenreChip {
                        required property string modelData

                        genre: modelData
                        onTapped: g => root.pageState.openGenre(g)
                    }
                }
            }
            Item {
                width: 1
                height: desktopSummary.visible ? 16 : 0
            }
            ShadowText {
                id: desktopSummary

                objectName: "titleSummary"
                visible: text.length > 0
                width: parent.width
                height: implicitHeight
                text: root.pageState ? root.pageState.summary : ""
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(15.5)
                color: Qt.rgba(1, 1, 1, 0.82)
                lineHeight: 1.8
                maximumLineCount: 5
                rightToLeft: true
                horizontalAlignment: Text.AlignRight
                shadowColor: Qt.rgba(0, 0, 0, 0.55)
                shadowOffsetY: 1
                shadowBlur: 8
            }
        }
    }

    // Stacked form.
    Column {
        id: stackedColumn

        visible: !root.desktop
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 0

        Item { width: 1; height: root.topInset + 75 }
        TitlePoster {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 260
            height: 390
            cornerRadius: 24
            edgeColor: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.10)
            edgeWidth: 0.6
            url: root.pageState ? root.pageState.posterUrl : ""
        }
        Item { width: 1; height: 22 }
        Text {
            x: 28
            width: parent.width - 56
            text: root.pageState ? root.pageState.title : ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(22)
            font.weight: 800
            font.letterSpacing: -0.4
            lineHeight: 1.1
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Item { width: 1; height: 8 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 6

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.pageState ? root.pageState.yearText : ""
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(14)
            }
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 19; height: 3; color: "transparent"
                Rectangle { anchors.centerIn: parent; width: 3; height: 3; radius: 1.5; color: "#666666" } }
            ImdbBadge {
                anchors.verticalCenter: parent.verticalCenter
                score: root.pageState ? root.pageState.stackedImdb : ""
            }
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 19; height: 3; color: "transparent"
                Rectangle { anchors.centerIn: parent; width: 3; height: 3; radius: 1.5; color: "#666666" } }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.pageState ? root.pageState.runtimeText : ""
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(14)
            }
        }
        Item { width: 1; height: 14 }
        // Centred: a line of chips as wide as they need, wrapping only past the window's width.
        Item {
            width: parent.width
            height: stackedChips.height

            Flow {
                id: stackedChips

                readonly property real room: parent.width - 36

                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(room, stackedChipsRow.implicitWidth)
                layoutDirection: Qt.RightToLeft
                spacing: 6

                Repeater {
                    model: root.pageState ? root.pageState.genres : []

                    TitleGenreChip {
                        required property string modelData

                        genre: modelData
                        onTapped: g => root.pageState.openGenre(g)
                    }
                }
            }
            // Measures the chips on one line.
            Row {
                id: stackedChipsRow

                visible: false
                spacing: 6

                Repeater {
                    model: root.pageState ? root.pageState.genres : []

                    TitleGenreChip {
                        required property string modelData

                        genre: modelData
                    }
                }
            }
        }
        Item {
            width: 1
            height: stackedSummary.visible ? 14 : 0
        }
        ShadowText {
            id: stackedSummary

            objectName: "titleStackedSummary"
            visible: text.length > 0
            x: 28
            width: parent.width - 56
            height: implicitHeight
            text: root.pageState ? root.pageState.summary : ""
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(14.5)
            color: Qt.rgba(1, 1, 1, 0.78)
            lineHeight: 1.7
            maximumLineCount: 4
            rightToLeft: true
            horizontalAlignment: Text.AlignHCenter
            shadowColor: Qt.rgba(0, 0, 0, 0.55)
            shadowOffsetY: 1
            shadowBlur: 6
        }
    }
}
