pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The cast section: placeholders while loading, the failure with a retry, an empty note, or
// the avatars (wrapping inside a fixed height in the wide layout, a horizontal row otherwise).
Item {
    id: root

    property TitlePageState pageState
    property bool fill: false

    readonly property bool loading: root.pageState ? root.pageState.castLoading : true
    readonly property string error: root.pageState ? root.pageState.castError : ""
    readonly property int count: root.pageState ? root.pageState.cast.count : 0

    implicitHeight: root.loading ? 190 : (root.error.length > 0 || root.count === 0 ? 200 : 168)

    SkeletonBase {
        visible: root.loading
        anchors.centerIn: parent

        SkeletonPosterRow {
            count: 4
            cardWidth: 100
            cardHeight: 150
            width: Math.min(root.width, 4 * 100 + 3 * 14 + 28)
        }
    }
    Column {
        objectName: "castError"
        visible: !root.loading && root.error.length > 0
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 10

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: 0xE495
            size: 40
            color: "#666666"
        }
        Text {
            width: parent.width
            text: root.error
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: "#666666"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(12)
        }
        Rectangle {
            objectName: "castRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: retryText.implicitWidth + 32
            height: retryText.implicitHeight + 16
            radius: 12
            color: "#141414"
            border.width: 0.5
            border.color: "#222222"

            Text {
                id: retryText

                anchors.centerIn: parent
                text: "تلاش مجدد"
                color: "white"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(12)
            }
            TapHandler {
                onTapped: root.pageState.reloadCast()
            }
        }
    }
    Text {
        visible: !root.loading && root.error.length === 0 && root.count === 0
        anchors.centerIn: parent
        text: "هنوز بازیگری ثبت نشده"
        color: "#666666"
        font.family: Theme.persianFamily
        font.pointSize: Kit.pt(13)
    }
    Flickable {
        visible: !root.loading && root.error.length === 0 && root.count > 0 && root.fill
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 14
        anchors.bottomMargin: 12
        contentWidth: width
        contentHeight: flow.implicitHeight
        clip: true
        flickableDirection: Flickable.VerticalFlick

        Flow {
            id: flow

            width: parent.width
            layoutDirection: Qt.RightToLeft
            spacing: 14

            Repeater {
                model: root.fill && root.pageState ? root.pageState.cast : null

                TitleCastAvatar {
                    required name
                    required role
                    required initial
                    required property int index

                    onTapped: root.pageState.openActor(index)
                }
            }
        }
    }
    ListView {
        objectName: "castRow"
        visible: !root.loading && root.error.length === 0 && root.count > 0 && !root.fill
        anchors.fill: parent
        anchors.topMargin: 14
        orientation: ListView.Horizontal
        RowScroll.enabled: true
        layoutDirection: Qt.RightToLeft
        spacing: 14
        leftMargin: 2
        rightMargin: 2
        clip: true
        model: !root.fill && root.pageState ? root.pageState.cast : null

        delegate: TitleCastAvatar {
            required name
            required role
            required initial
            required property int index

            onTapped: root.pageState.openActor(index)
        }
    }
}
