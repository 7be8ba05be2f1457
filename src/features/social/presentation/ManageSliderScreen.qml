pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The slider management screen (route "/manage-slider"). Behaviour lives in
// ManageSliderScreenState; this lays out the heading with its count, the slide cards, the add
// button and the add and delete sheets, which only answer "به زودی".
Rectangle {
    id: page

    objectName: "manageSliderScreen"

    readonly property alias pageState: screenState
    readonly property real sidePadding: page.width > 1600 ? 48 : page.width > 1200 ? 40 : page.width > 900 ? 28 : 20
    readonly property real listWidth: Math.min(760, page.width - 2 * page.sidePadding)
    // The sheet just opened (a new one for every opening), until it closes.
    property PremiumSheet openedSheet: null

    function openAddSheet() {
        screenState.addSheetOpening();
        page.openedSheet = addSheetComponent.createObject(page);
        page.openedSheet.openSheet(null);
    }
    function openDeleteSheet(index: int) {
        page.openedSheet = deleteSheetComponent.createObject(page, { slideTitle: screenState.slideTitle(index) });
        page.openedSheet.openSheet(null);
    }

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    ManageSliderScreenState {
        id: screenState
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        KitPullFlickable {
            objectName: "manageSliderScroll"
            anchors.fill: parent
            refreshing: screenState.loading && screenState.count > 0
            onPulled: screenState.reload()

            Item { width: 1; height: 88 }

            Row {
                x: (parent.width - page.listWidth) / 2
                width: page.listWidth
                layoutDirection: Qt.RightToLeft
                spacing: 10

                Text {
                    text: "اسلایدر تبلیغات"
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pixelSize: 18
                    font.weight: 800
                }
                Rectangle {
                    objectName: "manageSliderBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    width: badgeText.implicitWidth + 16
                    height: 24
                    radius: 12
                    color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.16)

                    Text {
                        id: badgeText

                        objectName: "manageSliderBadgeText"
                        anchors.centerIn: parent
                        text: screenState.countText
                        textFormat: Text.PlainText
                        color: "#A78BFA"
                        font.family: Theme.persianFamily
                        font.pixelSize: 12
                        font.weight: 700
                    }
                }
            }
            Item { width: 1; height: 16 }

            SkeletonManageList {
                objectName: "manageSliderSkeleton"
                width: parent.width
                height: 300
                visible: screenState.loading
            }
            Item {
                objectName: "manageSliderError"
                width: parent.width
                height: 300
                visible: !screenState.loading && screenState.error.length > 0

                Text {
                    objectName: "manageSliderErrorText"
                    anchors.centerIn: parent
                    width: parent.width - 64
                    text: screenState.error
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "#8A8A8A"
                    font.family: Theme.persianFamily
                    font.pixelSize: 13
                }
            }
            Item {
                objectName: "manageSliderEmpty"
                width: parent.width
                height: 300
                visible: !screenState.loading && screenState.error.length === 0 && screenState.count === 0

                Column {
                    anchors.centerIn: parent
                    spacing: 12

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 58775
                        size: 48
                        color: "#666666"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "هنوز اسلایدری وجود ندارد"
                        textFormat: Text.PlainText
                        color: "#B0B0B0"
                        font.family: Theme.persianFamily
                        font.pixelSize: 15
                        font.weight: 700
                    }
                }
            }
            Column {
                objectName: "manageSliderList"
                width: parent.width
                spacing: 12
                visible: !screenState.loading && screenState.error.length === 0 && screenState.count > 0

                Repeater {
                    model: screenState.slides

                    delegate: SlideCard {
                        id: slideCard

                        required property int index

                        objectName: "slideCard" + slideCard.index
                        x: (page.width - width) / 2
                        width: page.listWidth
                        onEditTapped: page.openAddSheet()
                        onDeleteTapped: page.openDeleteSheet(slideCard.index)
                    }
                }
            }
            Item { width: 1; height: 16 }

            MetallicButton {
                objectName: "manageSliderAdd"
                x: (parent.width - page.listWidth) / 2
                width: page.listWidth
                height: 56
                label: "افزودن تبلیغ جدید"
                glyph: 58442
                primary: false
                onTapped: page.openAddSheet()
            }
            Item { width: 1; height: 100 }
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "مدیریت تبلیغات"
        onBack: screenState.back()
    }

    Component {
        id: addSheetComponent

        SlideAddSheet {
            id: addSheet

            sliderState: screenState
            onConfirmed: screenState.showComingSoon()
            onClosed: {
                page.openedSheet = null;
                addSheet.destroy();
            }
        }
    }

    Component {
        id: deleteSheetComponent

        SlideDeleteSheet {
            id: deleteSheet

            onConfirmed: screenState.showComingSoon()
            onClosed: {
                page.openedSheet = null;
                deleteSheet.destroy();
            }
        }
    }
}
