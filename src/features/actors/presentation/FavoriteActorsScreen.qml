pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The favourite actors screen (route "/favorite-actors"): the people the user marked with the
// heart, as portrait cards; pulling the page down reloads. Behaviour lives in
// FavoriteActorsState.
Rectangle {
    id: page

    objectName: "favoriteActorsScreen"

    readonly property alias pageState: favState
    readonly property real gridWidth: page.width - 64
    readonly property int columns: Math.max(1, Math.ceil((page.gridWidth + 14) / (220 + 14)))
    readonly property real cardWidth: (page.gridWidth - (page.columns - 1) * 14) / page.columns

    color: Theme.background
    // Laid out left to right; the app's right-to-left mirroring turns it round. The sections
    // are drawn physically and switch the mirroring off for themselves.

    FavoriteActorsState {
        id: favState
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topLeft", "bottomRight"]

        KitPullFlickable {
            id: scroll

            objectName: "favoriteActorsScroll"
            anchors.fill: parent
            physical: false
            onPulled: favState.reload()

            Column {
                id: column

                width: scroll.width
                spacing: 8

                Item { width: 1; height: 80 }

                Text {
                    x: 32
                    width: parent.width - 64
                    text: "عوامل مورد علاقه"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 26
                    font.weight: 800
                }
                Text {
                    x: 32
                    width: parent.width - 64
                    text: "بازیگران و عواملی که ذخیره کرده‌اید"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    color: "#8A8A95"
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                }
                Item { width: 1; height: 14 }

                SkeletonListItems {
                    width: parent.width
                    height: 320
                    count: 6
                    visible: favState.loading
                }
                Item {
                    objectName: "favoriteActorsError"
                    width: parent.width
                    height: 320
                    visible: !favState.loading && favState.error.length > 0

                    Text {
                        objectName: "favoriteActorsErrorText"
                        anchors.centerIn: parent
                        width: parent.width - 64
                        text: favState.error
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        color: "#8A8A95"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                    }
                }
                Item {
                    objectName: "favoriteActorsEmpty"
                    width: parent.width
                    height: 320
                    visible: !favState.loading && favState.error.length === 0 && favState.cards.count === 0

                    Column {
                        anchors.centerIn: parent
                        spacing: 12

                        KitIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            glyph: 62377
                            size: 56
                            color: "#666666"
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "هنوز بازیگری به علاقه‌مندی‌ها اضافه نکرده‌اید"
                            textFormat: Text.PlainText
                            color: "#B0B0B0"
                            font.family: Theme.persianFamily
                            font.pixelSize: 15
                            font.weight: 700
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "با زدن دکمه قلب در صفحه بازیگر، اینجا اضافه می‌شود"
                            textFormat: Text.PlainText
                            color: "#6A6A75"
                            font.family: Theme.persianFamily
                            font.pixelSize: 12
                        }
                    }
                }
                Flow {
                    objectName: "favoriteActorsGrid"
                    x: 32
                    width: page.gridWidth
                    visible: !favState.loading && favState.error.length === 0 && favState.cards.count > 0
                    spacing: 14

                    Repeater {
                        model: favState.cards

                        delegate: FavoriteActorCard {
                            width: page.cardWidth
                            height: page.cardWidth * 1.5
                            onTapped: index => favState.openActor(index)
                        }
                    }
                }
                Item { width: 1; height: 130 }
            }
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "عوامل مورد علاقه"
        onBack: favState.back()
    }
}
