pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The own comments screen (route "/user-comments"). Behaviour lives in UserCommentsScreenState;
// this lays out the skeleton, the error with its retry, the empty state and the comment cards.
Rectangle {
    id: page

    objectName: "userCommentsScreen"

    readonly property alias pageState: screenState
    readonly property real sidePadding: page.width > 1600 ? 48 : page.width > 1200 ? 40 : page.width > 900 ? 28 : 20
    readonly property real listWidth: Math.min(760, page.width - 2 * page.sidePadding)

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    UserCommentsScreenState {
        id: screenState
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        SkeletonListItems {
            objectName: "userCommentsSkeleton"
            anchors.fill: parent
            topInset: 88
            count: 6
            avatar: false
            visible: screenState.loading
        }
        Column {
            objectName: "userCommentsError"
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 14
            visible: !screenState.loading && screenState.error.length > 0

            Text {
                objectName: "userCommentsErrorText"
                width: parent.width
                text: screenState.error
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pixelSize: 14
            }
            Rectangle {
                objectName: "userCommentsRetry"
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
                    text: "تلاش مجدد"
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
        Column {
            objectName: "userCommentsEmpty"
            anchors.centerIn: parent
            spacing: 12
            visible: !screenState.loading && screenState.error.length === 0 && screenState.count === 0

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: 58597
                size: 56
                color: "#666666"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "هنوز کامنتی نگذاشته‌اید"
                textFormat: Text.PlainText
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pixelSize: 15
                font.weight: 700
            }
        }
        ListView {
            id: list

            objectName: "userCommentsList"
            anchors.fill: parent
            visible: !screenState.loading && screenState.error.length === 0 && screenState.count > 0
            model: screenState.rows
            spacing: 10
            // Margins rather than a header: the list starts at its top, below the bar, also
            // when its rows are replaced.
            topMargin: 88
            bottomMargin: 60
            currentIndex: -1

            delegate: UserCommentCard {
                required property var modelData
                required property int index

                objectName: "userCommentCard" + index
                x: (list.width - width) / 2
                width: page.listWidth
                row: modelData
                onTapped: screenState.open(index)
            }
        }
    }

    FloatingAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "کامنت‌های من"
        onBack: screenState.back()
    }
}
