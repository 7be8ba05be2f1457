pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The first-run introduction: three swipeable pages, page dots, the main button and a skip
// control. The state object decides where the button leads; this view lays out and animates.
Item {
    id: page

    objectName: "onboardingPage"

    signal done()

    OnboardingState {
        id: onboarding

        objectName: "onboardingState"
        onDone: page.done()
        onPageRequested: (index) => pager.animateTo(index)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    // Skip control, top-left corner whatever the direction.
    Rectangle {
        objectName: "onboardingSkip"
        x: 20
        y: 20
        width: skipText.implicitWidth + 28
        height: 34
        radius: 12
        color: Theme.controlFill
        z: 2

        Text {
            id: skipText

            anchors.centerIn: parent
            text: "رد کردن"
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.persianFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }

        MouseArea {
            anchors.fill: parent
            onClicked: onboarding.skip()
        }
    }

    ListView {
        id: pager

        objectName: "onboardingPager"

        function animateTo(index) {
            pager.currentIndex = index;
        }

        anchors.top: parent.top
        anchors.topMargin: 64
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: dots.top
        anchors.bottomMargin: 28
        orientation: ListView.Horizontal
        // Right to left whatever the window inherits: with inherited mirroring the explicit
        // direction would be turned back to left to right.
        LayoutMirroring.enabled: false
        layoutDirection: Qt.RightToLeft
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: pager.width
        highlightMoveDuration: 320
        highlightMoveVelocity: -1
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: onboarding.pages
        // While the user drags, the dots follow the page under the pager's middle, so they
        // change halfway across rather than as soon as the next page peeks in (the enforced
        // range makes it current early). The button's moves set the page at once.
        property bool userMoving: false

        onMovementStarted: pager.userMoving = true
        onMovementEnded: {
            pager.userMoving = false;
            onboarding.page = pager.currentIndex;
        }
        onCurrentIndexChanged: {
            if (!pager.userMoving)
                onboarding.page = pager.currentIndex;
        }
        onContentXChanged: {
            if (!pager.userMoving)
                return;
            const shown = pager.indexAt(pager.contentX + pager.width / 2, pager.contentY + pager.height / 2);
            if (shown >= 0)
                onboarding.page = shown;
        }

        delegate: Item {
            id: slide

            required property var modelData

            width: pager.width
            height: pager.height

            Column {
                anchors.centerIn: parent
                width: Math.min(520, slide.width - 48)
                spacing: 22

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 130
                    height: 130
                    radius: 65
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.accentLight }
                        GradientStop { position: 0.45; color: Theme.accent }
                        GradientStop { position: 1; color: Theme.accentDeep }
                    }

                    Text {
                        anchors.centerIn: parent
                        text: Glyphs.text(slide.modelData.glyph)
                        textFormat: Text.PlainText
                        font.family: Theme.iconsRegularFamily
                        font.pixelSize: 52
                        color: "black"
                    }
                }

                Item { width: 1; height: 8 }

                Text {
                    width: parent.width
                    text: slide.modelData.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.textPrimary
                    font.family: Theme.persianFamily
                    font.pixelSize: Theme.displayMedium.pixelSize
                    font.weight: Theme.displayMedium.weight
                }

                Text {
                    width: parent.width
                    text: slide.modelData.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.textSecondary
                    font: Theme.bodyLarge
                    lineHeight: 1.5
                }
            }
        }
    }

    Row {
        id: dots

        objectName: "onboardingDots"
        // The first page's dot stands at the start of the reading order, on the right.
        LayoutMirroring.enabled: false
        layoutDirection: Qt.RightToLeft
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: button.top
        anchors.bottomMargin: 28
        spacing: 8

        Repeater {
            model: onboarding.pageCount

            Rectangle {
                id: dot

                required property int index

                height: 7
                radius: 3.5
                width: dot.index === onboarding.page ? 24 : 7
                color: dot.index === onboarding.page ? Theme.primary : "#555555"

                Behavior on width { NumberAnimation { duration: 260; easing.type: Easing.OutQuad } }
                Behavior on color { ColorAnimation { duration: 260; easing.type: Easing.OutQuad } }
            }
        }
    }

    Rectangle {
        id: button

        objectName: "onboardingNext"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        anchors.bottomMargin: 32
        height: 54
        radius: 18
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.accentLight }
            GradientStop { position: 0.45; color: Theme.accent }
            GradientStop { position: 1; color: Theme.accentDeep }
        }

        Text {
            objectName: "onboardingNextText"
            anchors.centerIn: parent
            text: onboarding.buttonText
            textFormat: Text.PlainText
            color: "black"
            font.family: Theme.persianFamily
            font.pixelSize: 17
            font.weight: Font.Bold
        }

        MouseArea {
            anchors.fill: parent
            onClicked: onboarding.next()
        }
    }
}
