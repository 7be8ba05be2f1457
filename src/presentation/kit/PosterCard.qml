pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The title card: a rounded poster face with the IMDb score and the title, and the year and
// genre under it. Widens on hover (expandOnHover, which wins), or lifts (liftOnHover), or
// stays plain. `movie` is a title map with the API's keys (title, poster_url, backdrop_url,
// imdb_score, genre, year, release_date, id, description, summary); a Movie record binds
// through its map form.
Item {
    id: root

    property var movie: ({})
    property real cardWidth: 140
    property real cardHeight: 210
    property bool showBadge: true
    property bool expandOnHover: false
    property bool liftOnHover: false
    property real marginLeft: 0
    property real marginRight: 0
    // Set by grids: the face takes the height the cell leaves after the gap and the meta line.
    property bool fillCell: false
    readonly property string mode: root.expandOnHover ? "expand" : (root.liftOnHover ? "lift" : "plain")

    signal tapped()

    // Acts as if a mouse pointer entered or left the card (previews and tests).
    function hoverEnter() {
        if (root.expandOnHover && loader.item)
            (loader.item as BackdropExpandHover).controller.enter();
        else if (root.liftOnHover && loader.item)
            (loader.item as HoverLift).pointerEntered();
    }
    function hoverExit() {
        if (root.expandOnHover && loader.item)
            (loader.item as BackdropExpandHover).controller.exit();
        else if (root.liftOnHover && loader.item)
            (loader.item as HoverLift).pointerExited();
    }

    implicitWidth: loader.item ? loader.item.implicitWidth : root.cardWidth
    implicitHeight: loader.item ? loader.item.implicitHeight : root.cardHeight

    // Holds the body of the current mode, sized to it as a Loader would be. Qt 6.4's Loader
    // refuses a bound component; createObject builds it in this file's context.
    Item {
        id: loader

        property Item item: null
        readonly property Component body: root.expandOnHover ? expandBody : (root.liftOnHover ? liftBody : plainBody)

        function rebuild() {
            const old = loader.item;
            if (old) {
                old.visible = false;
                old.parent = null;
                old.destroy();
            }
            loader.item = loader.body.createObject(loader);
        }

        objectName: "cardBody"
        anchors.top: parent.top
        anchors.right: parent.right
        width: loader.item ? loader.item.width : 0
        height: loader.item ? loader.item.height : 0
        onBodyChanged: loader.rebuild()
        Component.onCompleted: {
            if (!loader.item)
                loader.rebuild();
        }
    }
    TapHandler {
        onTapped: root.tapped()
    }

    Component {
        id: expandBody

        BackdropExpandHover {
            objectName: "expandCard"
            movie: root.movie
            collapsedWidth: root.cardWidth
            expandedWidth: 16 * root.cardHeight / 9
            cardHeight: root.cardHeight
            showBadge: root.showBadge
            marginLeft: root.marginLeft
            marginRight: root.marginRight
        }
    }
    Component {
        id: liftBody

        HoverLift {
            objectName: "liftCard"
            implicitWidth: plain.implicitWidth
            implicitHeight: plain.implicitHeight
            width: plain.implicitWidth
            height: plain.implicitHeight
            liftScale: 1.025
            lift: 0.018

            PosterPlainBody {
                id: plain

                movie: root.movie
                cardWidth: root.cardWidth
                cardHeight: root.cardHeight
                marginLeft: root.marginLeft
                marginRight: root.marginRight
                fillHeight: root.fillCell ? root.height : -1
            }
        }
    }
    Component {
        id: plainBody

        PosterPlainBody {
            objectName: "plainCard"
            movie: root.movie
            cardWidth: root.cardWidth
            cardHeight: root.cardHeight
            marginLeft: root.marginLeft
            marginRight: root.marginRight
            fillHeight: root.fillCell ? root.height : -1
        }
    }
}
