pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The notifications screen (route "/notifications"). Behaviour lives in
// NotificationsScreenState; this lays out the header line, the skeleton, the error and empty
// states and the cards, and asks before a notification is deleted.
Rectangle {
    id: page

    objectName: "notificationsScreen"

    readonly property alias pageState: screenState
    readonly property bool desktop: page.width >= 800
    readonly property real sidePadding: page.width > 1600 ? 48 : page.width > 1200 ? 40 : page.width > 900 ? 28 : 20
    readonly property real cardWidth: page.desktop ? Math.min(600, page.width - 2 * page.sidePadding) : page.width - 2 * page.sidePadding
    // The card whose delete waits for the answer of the dialog; -1 when none.
    property int pendingDelete: -1

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    NotificationsScreenState {
        id: screenState
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        KitPullFlickable {
            id: scroll

            objectName: "notificationsScroll"
            anchors.fill: parent
            onPulled: screenState.reload()

            Item { width: 1; height: 88 }

            Row {
                objectName: "notificationsHeader"
                // Over the cards' right edge.
                anchors.right: parent.right
                anchors.rightMargin: page.desktop ? (page.width - page.cardWidth) / 2 : page.sidePadding
                layoutDirection: Qt.RightToLeft
                spacing: 6

                Text {
                    text: "همه اعلان‌ها"
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 15
                    font.weight: 700
                }
                Text {
                    text: "·"
                    textFormat: Text.PlainText
                    color: "#6A6A6A"
                    font.family: Theme.persianFamily
                    font.pixelSize: 15
                }
                Text {
                    text: "به ترتیب زمان"
                    textFormat: Text.PlainText
                    color: "#8A8A8A"
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Item { width: 1; height: 14 }

            SkeletonListItems {
                objectName: "notificationsSkeleton"
                width: parent.width
                height: 300
                count: 6
                visible: screenState.loading
            }
            Item {
                objectName: "notificationsError"
                width: parent.width
                height: 300
                visible: !screenState.loading && screenState.error.length > 0

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 64
                    spacing: 10

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 57788
                        size: 40
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.5)
                    }
                    Text {
                        width: parent.width
                        text: "دریافت اعلان‌ها ناموفق بود"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 15
                        font.weight: 700
                    }
                    Text {
                        objectName: "notificationsErrorText"
                        width: parent.width
                        text: screenState.error
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: "#8A8A8A"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                    }
                    Item { width: 1; height: 4 }
                    Rectangle {
                        objectName: "notificationsRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: retryText.implicitWidth + 40
                        height: 40
                        radius: 20
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#C4B0FD" }
                            GradientStop { position: 1; color: "#7C3AED" }
                        }

                        Text {
                            id: retryText

                            anchors.centerIn: parent
                            text: "تلاش دوباره"
                            textFormat: Text.PlainText
                            color: "black"
                            font.family: Theme.persianFamily
                            font.pixelSize: 14
                            font.weight: 700
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: screenState.reload()
                        }
                    }
                }
            }
            Item {
                objectName: "notificationsEmpty"
                width: parent.width
                height: 400
                visible: !screenState.loading && screenState.error.length === 0 && screenState.count === 0

                Column {
                    anchors.centerIn: parent
                    spacing: 12

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 57788
                        size: 56
                        color: "#666666"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "اعلانی وجود ندارد"
                        textFormat: Text.PlainText
                        color: "#B0B0B0"
                        font.family: Theme.persianFamily
                        font.pixelSize: 15
                        font.weight: 700
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "اعلان‌های جدید اینجا نمایش داده می‌شوند"
                        textFormat: Text.PlainText
                        color: "#6A6A75"
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                    }
                }
            }
            Column {
                objectName: "notificationsList"
                width: parent.width
                spacing: 8
                visible: !screenState.loading && screenState.error.length === 0 && screenState.count > 0

                Repeater {
                    model: screenState.cards

                    delegate: NotificationCard {
                        id: card

                        objectName: "notificationCard" + card.index
                        x: page.desktop ? (page.width - width) / 2 : page.sidePadding
                        width: page.cardWidth
                        onTapped: screenState.tap(card.index)
                        onAvatarTapped: screenState.tapAvatar(card.index)
                        onDeleteTapped: page.pendingDelete = card.index
                    }
                }
            }
            Item { width: 1; height: 100 }
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "اعلان‌ها"
        onBack: screenState.back()
    }

    // "خواندن همه" at the bar's far end, while something is unread.
    Rectangle {
        objectName: "notificationsMarkAll"
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: 11
        visible: screenState.anyUnread
        width: markAllText.implicitWidth + 24
        height: 34
        radius: 17
        color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.14)
        border.width: 1
        border.color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.35)

        Text {
            id: markAllText

            anchors.centerIn: parent
            text: "خواندن همه"
            textFormat: Text.PlainText
            color: "#A78BFA"
            font.family: Theme.persianFamily
            font.pixelSize: 13
            font.weight: 700
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: screenState.markAllRead()
        }
    }

    // The delete confirmation.
    Item {
        objectName: "notificationDeleteDialog"
        anchors.fill: parent
        visible: page.pendingDelete >= 0

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.55)

            MouseArea {
                anchors.fill: parent
                onClicked: page.pendingDelete = -1
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(340, parent.width - 48)
            height: 140
            radius: 18
            color: "#1A1A1A"

            MouseArea { anchors.fill: parent }

            Text {
                anchors.top: parent.top
                anchors.topMargin: 28
                anchors.right: parent.right
                anchors.rightMargin: 24
                text: "حذف این اعلان؟"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.persianFamily
                font.pixelSize: 16
                font.weight: 700
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 18
                anchors.left: parent.left
                anchors.leftMargin: 18
                spacing: 8

                Repeater {
                    // Left to right: "حذف" at the far end of the reading order.
                    model: [{ name: "notificationDeleteConfirm", label: "حذف", color: "#FF453A", confirm: true },
                            { name: "notificationDeleteCancel", label: "انصراف", color: "#8A8A8A", confirm: false }]

                    delegate: Item {
                        id: action

                        required property var modelData

                        objectName: action.modelData.name
                        width: label.implicitWidth + 28
                        height: 38

                        Text {
                            id: label

                            anchors.centerIn: parent
                            text: action.modelData.label
                            textFormat: Text.PlainText
                            color: action.modelData.color
                            font.family: Theme.persianFamily
                            font.pixelSize: 14
                            font.weight: 700
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                const index = page.pendingDelete;
                                page.pendingDelete = -1;
                                if (action.modelData.confirm)
                                    screenState.deleteAt(index);
                            }
                        }
                    }
                }
            }
        }
    }
}
