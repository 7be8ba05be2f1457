pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The link picker: a bottom sheet listing a title's (or an episode's) links by version, with
// the chosen link confirmed into the player or a download. Behaviour lives in LinkPickerState.
PremiumSheet {
    id: root

    property var movie
    property bool download: false
    property var episodeId
    property var seasonNumber
    property var episodeNumber
    property var episodeTitle
    property string episodeLine: ""
    readonly property alias pickerState: picker

    objectName: "linkPickerSheet"
    onClosed: picker.closed()

    LinkPickerState {
        id: picker

        movie: root.movie
        download: root.download
        episodeId: root.episodeId
        seasonNumber: root.seasonNumber
        episodeNumber: root.episodeNumber
        episodeTitle: root.episodeTitle
        episodeLine: root.episodeLine
        context: root.contentItem
        onCloseRequested: root.close()
    }

    Column {
        width: parent.width
        spacing: 14

        // Heading, title and close.
        Item {
            width: parent.width
            height: headingColumn.implicitHeight

            Column {
                id: headingColumn

                anchors.right: parent.right
                anchors.left: closeGlyph.right
                anchors.leftMargin: 12
                spacing: 2

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: picker.heading
                    color: "white"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(20)
                    font.weight: 800
                }
                Text {
                    objectName: "pickerTitleLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: picker.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#666666"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(13)
                }
            }
            KitIcon {
                id: closeGlyph

                objectName: "pickerClose"
                anchors.left: parent.left
                anchors.top: parent.top
                glyph: 0xE579
                size: 18
                color: "#666666"

                TapHandler {
                    onTapped: root.close()
                }
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: "کیفیت مورد نظر را انتخاب کنید"
            color: "#666666"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13)
        }

        // Loading.
        Column {
            objectName: "pickerLoading"
            visible: picker.loading
            width: parent.width
            spacing: 10
            topPadding: 12
            bottomPadding: 12

            Canvas {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 26
                height: 26
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    ctx.strokeStyle = "#A78BFA";
                    ctx.lineWidth = 2.5;
                    ctx.lineCap = "round";
                    ctx.beginPath();
                    ctx.arc(13, 13, 10, 0, 1.5 * Math.PI);
                    ctx.stroke();
                }
                RotationAnimation on rotation {
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                    running: picker.loading && root.visible
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "در حال دریافت لینک‌ها..."
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(13)
            }
        }
        Text {
            objectName: "pickerError"
            visible: !picker.loading && picker.error.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: picker.error
            color: "#B0B0B0"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13)
            topPadding: 12
            bottomPadding: 12
        }
        Text {
            objectName: "pickerEmpty"
            visible: !picker.loading && picker.error.length === 0 && !picker.hasLinks
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "لینکی برای این عنوان موجود نیست"
            color: "#666666"
            font.family: Theme.persianFamily
            font.pointSize: Kit.pt(13)
            topPadding: 12
            bottomPadding: 12
        }

        // Category pills.
        ListView {
            objectName: "pickerCategories"
            visible: !picker.loading && picker.error.length === 0 && picker.showCategories
            width: parent.width
            height: visible ? 38 : 0
            orientation: ListView.Horizontal
            RowScroll.enabled: true
            layoutDirection: Qt.RightToLeft
            spacing: 8
            clip: true
            model: picker.categories

            delegate: Rectangle {
                id: pill

                required property string modelData
                required property int index
                readonly property bool chosen: pill.index === picker.selectedCategory

                objectName: "categoryPill" + index
                width: pillText.implicitWidth + 28
                height: 38
                radius: 19
                color: pill.chosen ? "#A78BFA" : "#0A0A0A"
                border.width: pill.chosen ? 0 : 0.5
                border.color: "#222222"

                Text {
                    id: pillText

                    anchors.centerIn: parent
                    text: pill.modelData
                    color: pill.chosen ? "black" : "#B0B0B0"
                    font.family: Theme.persianFamily
                    font.pointSize: Kit.pt(13)
                    font.weight: 700
                }
                TapHandler {
                    onTapped: picker.selectCategory(pill.index)
                }
            }
        }

        // Links.
        ListView {
            objectName: "pickerLinks"
            visible: !picker.loading && picker.error.length === 0 && picker.hasLinks
            width: parent.width
            height: visible ? Math.min(contentHeight, 300) : 0
            spacing: 8
            clip: true
            interactive: contentHeight > height
            model: picker.links

            delegate: Rectangle {
                id: row

                required property string quality
                required property string typeLabel
                required property string size
                required property bool selected
                required property int index

                objectName: "linkRow" + index
                width: ListView.view.width
                height: 62
                radius: 14
                color: row.selected ? Qt.rgba(1, 1, 1, 0.10) : "#0A0A0A"
                border.width: row.selected ? 1 : 0.5
                border.color: row.selected ? Qt.rgba(1, 1, 1, 0.30) : "#222222"

                Rectangle {
                    id: radio

                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    radius: 11
                    color: row.selected ? "white" : "transparent"
                    border.width: row.selected ? 0 : 1.5
                    border.color: "#666666"

                    KitIcon {
                        visible: row.selected
                        anchors.centerIn: parent
                        glyph: 0xE3D7
                        size: 12
                        color: "black"
                    }
                }
                Column {
                    anchors.right: radio.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Text {
                        anchors.right: parent.right
                        text: row.quality
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(16)
                        font.weight: 700
                    }
                    Text {
                        anchors.right: parent.right
                        visible: row.typeLabel.length > 0
                        text: row.typeLabel
                        color: "#666666"
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(11)
                    }
                }
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.size.length > 0
                    text: row.size
                    textFormat: Text.PlainText
                    color: "#B0B0B0"
                    font.family: Theme.latinFamily
                    font.pointSize: Kit.pt(13)
                }
                TapHandler {
                    onTapped: picker.selectLink(row.index)
                }
            }
        }

        Row {
            visible: !picker.loading && picker.error.length === 0 && picker.hasLinks && picker.hasSubtitle
            anchors.right: parent.right
            layoutDirection: Qt.RightToLeft
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: 0xE3C1
                size: 16
                color: "#A78BFA"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "زیرنویس موجود است"
                color: "#B0B0B0"
                font.family: Theme.persianFamily
                font.pointSize: Kit.pt(12.5)
            }
        }

        // Copy (downloads) and confirm.
        Item {
            visible: !picker.loading && picker.error.length === 0 && picker.hasLinks
            width: parent.width
            height: visible ? 52 : 0

            Rectangle {
                id: copyButton

                objectName: "pickerCopy"
                visible: picker.download
                anchors.left: parent.left
                width: 52
                height: 52
                radius: 14
                color: "#0A0A0A"
                border.width: 0.5
                border.color: "#222222"

                KitIcon {
                    anchors.centerIn: parent
                    glyph: 0xE53C
                    size: 18
                    color: "white"
                }
                TapHandler {
                    onTapped: picker.copyLink()
                }
            }
            Item {
                objectName: "pickerConfirm"
                anchors.right: parent.right
                anchors.left: picker.download ? copyButton.right : parent.left
                anchors.leftMargin: picker.download ? 10 : 0
                height: 52
                opacity: picker.busy ? 0.7 : 1

                KitShadow {
                    target: confirmBox
                    radius: 18
                    blur: 18
                    offsetY: 4
                    color: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.18)
                }
                GradientBox {
                    id: confirmBox

                    anchors.fill: parent
                    radius: 18
                    colors: [Theme.accentLight, Theme.accent, Theme.accentDeep]
                    stops: [0, 0.45, 1]
                    start: Qt.point(-0.87, -0.5)
                    end: Qt.point(0.87, 0.5)
                    borderWidth: 0.6
                    borderColor: Qt.rgba(0xA7 / 255, 0x8B / 255, 0xFA / 255, 0.18)
                }
                Row {
                    anchors.centerIn: parent
                    layoutDirection: Qt.RightToLeft
                    spacing: 8

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: picker.download ? 0xE67E : 0xEE6A
                        size: 18
                        color: Qt.rgba(0, 0, 0, 0.88)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: picker.download ? "شروع دانلود" : "تماشا"
                        color: Qt.rgba(0, 0, 0, 0.88)
                        font.family: Theme.persianFamily
                        font.pointSize: Kit.pt(15)
                        font.weight: 800
                    }
                }
                TapHandler {
                    onTapped: picker.confirm()
                }
            }
        }
    }
}
