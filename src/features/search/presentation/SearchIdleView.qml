pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// What the search screen shows before anything is typed: the trending row, then the recent
// queries and the recently opened titles.
Column {
    id: root

    required property SearchScreenState screenState
    property real inset: 20

    spacing: 0

    // ---- trending ----
    Item {
        width: root.width
        height: 22
    }
    Row {
        x: root.inset
        width: root.width - 2 * root.inset
        layoutDirection: Qt.RightToLeft
        spacing: 6

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: 59378
            size: 18
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "جستجوهای پرطرفدار"
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.persianFamily
            font.pixelSize: 18
            font.weight: 700
        }
    }
    Item {
        width: root.width
        height: 14
    }
    Item {
        objectName: "searchTrendingBand"
        x: root.inset
        width: root.width - 2 * root.inset
        height: 261

        SkeletonPosterRow {
            anchors.right: parent.right
            visible: root.screenState.trendingLoading
            count: 4
            cardWidth: 150
            cardHeight: 225
        }
        ListView {
            id: trendingList

            objectName: "searchTrendingList"
            anchors.fill: parent
            visible: !root.screenState.trendingLoading && trendingList.count > 0
            orientation: ListView.Horizontal
            RowScroll.enabled: true
            layoutDirection: Qt.RightToLeft
            boundsBehavior: Flickable.DragAndOvershootBounds
            leftMargin: 2
            rightMargin: 2
            spacing: 14
            clip: true
            model: root.screenState.trending

            delegate: Item {
                id: tcard

                required property var movie
                required property int index

                width: 150
                height: 261

                PosterCard {
                    movie: tcard.movie
                    cardWidth: 150
                    cardHeight: 225
                    liftOnHover: true
                    onTapped: root.screenState.openTrending(tcard.index)
                }
            }
        }
        Text {
            objectName: "searchTrendingEmpty"
            anchors.centerIn: parent
            visible: !root.screenState.trendingLoading && trendingList.count === 0
            text: "موردی یافت نشد"
            textFormat: Text.PlainText
            color: "#8A8A8A"
            font.family: Theme.persianFamily
            font.pixelSize: 14
        }
    }
    Item {
        width: root.width
        height: 14 + 14
    }

    // ---- recent ----
    Item {
        x: root.inset
        width: root.width - 2 * root.inset
        height: 28

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 58479
                size: 18
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "جستجوهای اخیر"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 18
                font.weight: 700
            }
        }
        Text {
            objectName: "searchClearAll"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            visible: root.screenState.hasRecents
            text: "پاک کردن همه"
            textFormat: Text.PlainText
            color: "#A78BFA"
            font.family: Theme.persianFamily
            font.pixelSize: 12
            font.weight: 700

            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                cursorShape: Qt.PointingHandCursor
                onClicked: root.screenState.askClearAll()
            }
        }
    }
    Item {
        width: root.width
        height: 14
    }
    Item {
        x: root.inset
        width: root.width - 2 * root.inset
        height: 36

        ListView {
            id: queryList

            objectName: "searchRecentQueries"
            anchors.fill: parent
            orientation: ListView.Horizontal
            RowScroll.enabled: true
            layoutDirection: Qt.RightToLeft
            boundsBehavior: Flickable.DragAndOvershootBounds
            leftMargin: 2
            rightMargin: 2
            spacing: 8
            clip: true
            model: root.screenState.recentQueries

            delegate: Rectangle {
                id: qchip

                required property string modelData

                width: qrow.implicitWidth + 28
                height: 36
                radius: 16
                color: "#141414"
                border.width: 0.5
                border.color: "#222222"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.screenState.tapRecentQuery(qchip.modelData)
                }
                Row {
                    id: qrow

                    anchors.centerIn: parent
                    layoutDirection: Qt.RightToLeft
                    spacing: 6

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 58479
                        size: 13
                        color: "#8A8A8A"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, root.width * 0.45)
                        text: qchip.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                        font.weight: 500
                    }
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 58745
                        size: 14
                        color: "#8A8A8A"

                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.screenState.removeRecentQuery(qchip.modelData)
                        }
                    }
                }
            }
        }
        Text {
            anchors.centerIn: parent
            visible: queryList.count === 0
            text: "جستجوهای اخیر شما اینجا نمایش داده می‌شوند"
            textFormat: Text.PlainText
            color: "#666666"
            font.family: Theme.persianFamily
            font.pixelSize: 12
        }
    }
    Item {
        width: root.width
        height: 18
        visible: root.screenState.recentTitles.count > 0
    }
    ListView {
        objectName: "searchRecentTitles"
        x: root.inset
        width: root.width - 2 * root.inset
        height: 200
        visible: root.screenState.recentTitles.count > 0
        orientation: ListView.Horizontal
        RowScroll.enabled: true
        layoutDirection: Qt.RightToLeft
        boundsBehavior: Flickable.DragAndOvershootBounds
        rightMargin: 2
        topMargin: 8
        spacing: 10
        clip: true
        model: root.screenState.recentTitles

        delegate: Item {
            id: rcard

            required property var movie
            required property int index

            width: 116
            height: 192

            HoverLift {
                x: 6
                y: 6
                liftScale: 1.025
                lift: 0.018

                PosterCard {
                    movie: rcard.movie
                    cardWidth: 110
                    cardHeight: 165
                    onTapped: root.screenState.openRecentTitle(rcard.index)
                }
            }
            Rectangle {
                objectName: "searchRecentRemove"
                x: 0
                y: 0
                width: 24
                height: 24
                radius: 12
                color: Qt.rgba(0, 0, 0, 0.72)
                border.width: 0.5
                border.color: Qt.rgba(1, 1, 1, 0.25)

                Text {
                    anchors.centerIn: parent
                    text: "×"
                    color: "white"
                    font.pixelSize: 15
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.screenState.askRemoveRecentTitle(rcard.index)
                }
            }
        }
    }
    Item {
        width: root.width
        height: 14
    }
}
