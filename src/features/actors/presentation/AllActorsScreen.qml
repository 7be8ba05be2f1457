pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The actor directory (route "/all-actors"): a search pill, the count line, and the grid of
// portrait tiles that grows page by page as the user nears its end. Behaviour lives in
// AllActorsState.
Rectangle {
    id: page

    objectName: "allActorsScreen"

    readonly property alias pageState: actorsState
    readonly property real padding: Kit.contentPadding(page.width)
    readonly property real gridWidth: page.width - 2 * page.padding
    readonly property int columns: Math.max(1, Math.ceil((page.gridWidth + 18) / (150 + 18)))
    readonly property real cellWidth: (page.gridWidth - (page.columns - 1) * 18) / page.columns
    readonly property real cellHeight: page.cellWidth / 0.78

    color: Theme.background
    // Laid out left to right; the app's right-to-left mirroring turns it round. The sections
    // are drawn physically and switch the mirroring off for themselves.

    AllActorsState {
        id: actorsState
    }

    Flickable {
        id: scroll

        objectName: "allActorsScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.DragAndOvershootBounds
        onContentYChanged: actorsState.setScroll(scroll.contentY, Math.max(0, scroll.contentHeight - scroll.height))
        onContentHeightChanged: actorsState.setScroll(scroll.contentY, Math.max(0, scroll.contentHeight - scroll.height))

        Column {
            id: column

            width: scroll.width
            spacing: 14

            Item { width: 1; height: 86 - column.spacing }

            ActorSearchField {
                objectName: "actorSearchField"
                anchors.horizontalCenter: parent.horizontalCenter
                onEdited: text => actorsState.runSearch(text)
            }

            Text {
                objectName: "actorsCount"
                x: page.padding
                width: page.gridWidth
                visible: actorsState.showCount
                text: actorsState.countText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                color: "#8A8A95"
                font.family: Theme.persianFamily
                font.pixelSize: 12
            }

            // The first page's placeholder.
            Flow {
                x: page.padding
                width: page.gridWidth
                visible: actorsState.loading
                spacing: 18

                Repeater {
                    model: 18

                    delegate: Item {
                        id: skel

                        required property int index

                        width: page.cellWidth
                        height: page.cellHeight

                        Column {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 10

                            SkeletonBox {
                                width: 96
                                height: 108
                                boxRadius: 22
                            }
                            SkeletonLine {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 80 + (skel.index % 3) * 14
                            }
                        }
                    }
                }
            }

            Item {
                objectName: "actorsError"
                width: parent.width
                height: 320
                visible: !actorsState.loading && actorsState.error.length > 0 && !actorsState.searchMode

                Column {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 420)
                    spacing: 14

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 58517
                        size: 48
                        color: "#666666"
                    }
                    Text {
                        width: parent.width
                        text: actorsState.error.length > 0 ? actorsState.error : "خطا در بارگذاری بازیگرها"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        color: "#B0B0B0"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                    }
                    Rectangle {
                        objectName: "actorsRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: retryText.implicitWidth + 40
                        height: 44
                        radius: 14
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#C4B0FD" }
                            GradientStop { position: 0.45; color: "#A78BFA" }
                            GradientStop { position: 1; color: "#7C3AED" }
                        }

                        Text {
                            id: retryText

                            anchors.centerIn: parent
                            text: "تلاش مجدد"
                            textFormat: Text.PlainText
                            color: "black"
                            font.family: Theme.persianFamily
                            font.pixelSize: 14
                            font.weight: 700
                        }
                        TapHandler {
                            onTapped: actorsState.loadFirst()
                        }
                    }
                }
            }

            Item {
                objectName: "actorsEmpty"
                width: parent.width
                height: 320
                visible: !actorsState.loading && (actorsState.error.length === 0 || actorsState.searchMode)
                         && actorsState.tiles.count === 0

                Column {
                    anchors.centerIn: parent
                    spacing: 12

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 62435
                        size: 48
                        color: "#666666"
                    }
                    Text {
                        objectName: "actorsEmptyText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: actorsState.emptyText
                        textFormat: Text.PlainText
                        color: "#8A8A95"
                        font.family: Theme.persianFamily
                        font.pixelSize: 14
                    }
                }
            }

            Flow {
                objectName: "actorsGrid"
                x: page.padding
                width: page.gridWidth
                visible: !actorsState.loading && actorsState.tiles.count > 0
                spacing: 18

                Repeater {
                    model: actorsState.tiles

                    delegate: ActorDirectoryTile {
                        width: page.cellWidth
                        height: page.cellHeight
                        onTapped: index => actorsState.openActor(index)
                        onNeedsPortrait: index => actorsState.requestPortrait(index)
                    }
                }
                Item {
                    width: page.cellWidth
                    height: page.cellHeight
                    visible: actorsState.showSpinner

                    Rectangle {
                        id: spinner

                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        radius: 11
                        color: "transparent"
                        border.color: Theme.primary
                        border.width: 2.5
                        RotationAnimation on rotation {
                            running: spinner.visible
                            from: 0
                            to: 360
                            duration: 900
                            loops: Animation.Infinite
                        }
                        Rectangle {
                            width: 8
                            height: 8
                            color: Theme.background
                        }
                    }
                }
            }

            Item { width: 1; height: 40 }
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "همه بازیگران"
        forcedOpacity: actorsState.barOpacity
        onBack: actorsState.back()
    }

    // In the bar's trailing corner, where the bar keeps its trailing control.
    FavoriteActorsLink {
        x: 16
        y: 8
        compact: page.width < 600
        onTapped: actorsState.openFavorites()
    }
}
