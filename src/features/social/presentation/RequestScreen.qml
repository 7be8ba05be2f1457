pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The follow requests screen (route "/request"). Behaviour lives in RequestScreenState; this
// lays out the explanation, the skeleton, the error, the empty state and the request rows.
Rectangle {
    id: page

    objectName: "requestScreen"

    readonly property alias pageState: screenState
    readonly property real sidePadding: page.width > 1600 ? 48 : page.width > 1200 ? 40 : page.width > 900 ? 28 : 20
    readonly property real listWidth: Math.min(680, page.width - 2 * page.sidePadding)

    color: Theme.background
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    RequestScreenState {
        id: screenState
    }

    AmbientPage {
        anchors.fill: parent
        intensity: 0.8
        zones: ["topRight", "bottomLeft"]

        KitPullFlickable {
            objectName: "requestScroll"
            anchors.fill: parent
            refreshing: screenState.loading && screenState.count > 0
            onPulled: screenState.reload()

            Item { width: 1; height: 88 }

            Text {
                x: (parent.width - page.listWidth) / 2
                width: page.listWidth
                text: "این افراد می‌خواهند حساب خصوصی شما را دنبال کنند"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
                color: "#8A8A8A"
                font.family: Theme.persianFamily
                font.pixelSize: 13
            }
            Item { width: 1; height: 14 }

            SkeletonListItems {
                objectName: "requestSkeleton"
                width: parent.width
                height: 300
                count: 6
                avatar: true
                visible: screenState.loading
            }
            Item {
                objectName: "requestError"
                width: parent.width
                height: 300
                visible: !screenState.loading && screenState.error.length > 0

                Text {
                    objectName: "requestErrorText"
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
                objectName: "requestEmpty"
                width: parent.width
                height: 500
                visible: !screenState.loading && screenState.error.length === 0 && screenState.count === 0

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 64
                    spacing: 12

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: 62378
                        size: 72
                        color: "#666666"
                    }
                    Text {
                        width: parent.width
                        text: "درخواستی وجود ندارد"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pixelSize: 16
                        font.weight: 700
                    }
                    Text {
                        width: parent.width
                        text: "درخواست‌های جدید دنبال کردن در اینجا نمایش داده می‌شوند."
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: "#8A8A8A"
                        font.family: Theme.persianFamily
                        font.pixelSize: 13
                    }
                }
            }
            Column {
                objectName: "requestList"
                width: parent.width
                spacing: 10
                visible: !screenState.loading && screenState.error.length === 0 && screenState.count > 0

                Repeater {
                    model: screenState.rows

                    delegate: FollowRequestRow {
                        id: requestRow

                        required property int index

                        objectName: "requestRow" + requestRow.index
                        x: (page.width - width) / 2
                        width: page.listWidth
                        onAcceptTapped: screenState.accept(requestRow.index)
                        onRejectTapped: screenState.reject(requestRow.index)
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
        title: "درخواست‌ها"
        onBack: screenState.back()
    }
}
