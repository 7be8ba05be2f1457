pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// Today's pick after one of the ranked rows: the day's two picks of its kind side by side.
Item {
    id: root

    // 1 movies, 2 series, 3 anime.
    property int kind: 1
    property real windowWidth: Window.width > 0 ? Window.width : 1280
    // Near the viewport (set by the page): the cards' mist drifts only then.
    property bool live: true

    readonly property real side: Kit.contentPadding(root.windowWidth)
    readonly property real rowWidth: Math.min(1180, root.width - 2 * root.side)

    // Laid out right to left explicitly, like the kit's cards.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    implicitHeight: cards.count > 0 ? 22 + 190 + 12 : 0

    TodayPickBoxState {
        id: box

        objectName: "todayPickState"
        kind: root.kind
    }

    Row {
        x: (root.width - root.rowWidth) / 2
        y: 22
        width: root.rowWidth
        layoutDirection: Qt.RightToLeft
        spacing: 16

        Repeater {
            id: cards

            model: box.picks

            HoverLift {
                id: lift

                required property int index
                required property string title
                required property string yearText
                required property string imageUrl
                required property real movieScore

                width: (root.rowWidth - 16 * (cards.count - 1)) / Math.max(1, cards.count)
                height: 190
                liftScale: 1.025
                lift: 0.018
                shadowRadius: 25

                HomeTodayCard {
                    objectName: "todayCard"
                    width: lift.width
                    height: lift.height
                    title: lift.title
                    yearText: lift.yearText
                    imageUrl: lift.imageUrl
                    score: lift.movieScore
                    live: root.live
                    onOpened: box.open(lift.index)
                }
            }
        }
    }
}
