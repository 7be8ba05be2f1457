import QtQuick
import Nivra

// The Telegram and Instagram cards side by side, at most 960 px in all, centred.
Item {
    id: root

    required property HomePageState state

    objectName: "homeSocialCards"
    implicitHeight: Math.max(telegram.implicitHeight, instagram.implicitHeight)

    Row {
        id: pair

        readonly property real cardWidth: Math.min(460, (Math.min(960, root.width - 2 * Kit.contentPadding(root.width)) - 16) / 2)

        anchors.horizontalCenter: parent.horizontalCenter
        layoutDirection: Qt.RightToLeft
        spacing: 16

        HomeSocialCard {
            id: telegram

            objectName: "homeTelegramCard"
            width: pair.cardWidth
            height: root.implicitHeight
            title: "کانال تلگرام نیورا"
            subtitle: "جدیدترین فیلم‌ها، سریال‌ها و آپدیت‌ها رو در کانال دنبال کنید"
            accent: "#2D7DC4"
            colors: ["#1E6091", "#2D7DC4", "#42A5F5"]
            stops: [0, 0.55, 1]
            circleA: [120, pair.cardWidth - 90, -30 - 60, 0.06]
            circleB: [90, pair.cardWidth - 60 - 90, telegram.height + 40 - 90, 0.04]
            onTapped: root.state.openSocial("telegram")
        }
        HomeSocialCard {
            id: instagram

            objectName: "homeInstagramCard"
            width: pair.cardWidth
            height: root.implicitHeight
            title: "پیج اینستاگرام نیورا"
            subtitle: "پشت‌صحنه‌ها، پست‌های جدید و خبرهای اپ را دنبال کنید"
            accent: "#C13584"
            colors: ["#833AB4", "#C13584", "#FD5949", "#F77737"]
            stops: [0, 0.42, 0.78, 1]
            circleA: [120, -30, instagram.height - 90, 0.07]
            circleB: [90, 70, -40 - 50, 0.05]
            onTapped: root.state.openSocial("instagram")
        }
    }
}
