import QtQuick
import Nivra

// The pushed-route layer until the sliding overlay takes its place: shows the screen of the
// top route (built by the route table) over the tabs; an unknown route or an empty box shows
// nothing. While any route is pushed it takes the presses so the tabs below get none.
Item {
    id: layer

    objectName: "routeLayer"

    property var routes: []
    property var arguments: []
    readonly property int depth: layer.routes ? layer.routes.length : 0
    property string shownKey: ""

    // Reads the list itself: `depth` may not have followed a new list yet when this runs.
    function rebuild() {
        const count = layer.routes ? layer.routes.length : 0;
        if (count === 0) {
            layer.shownKey = "";
            topScreen.source = "";
            return;
        }
        const name = layer.routes[count - 1];
        const key = count + ":" + name;
        if (key === layer.shownKey)
            return;
        layer.shownKey = key;
        const built = RouteTable.build(name, layer.arguments[count - 1]);
        if (!built.known || !built.source || built.source.toString().length === 0) {
            topScreen.source = "";
            return;
        }
        topScreen.setSource(built.source, built.properties);
    }

    visible: layer.depth > 0
    onRoutesChanged: layer.rebuild()
    Component.onCompleted: layer.rebuild()

    MouseArea {
        anchors.fill: parent
        enabled: layer.depth > 0
        acceptedButtons: Qt.LeftButton | Qt.RightButton
    }
    Loader {
        id: topScreen

        objectName: "routeLayerTop"
        anchors.fill: parent
    }
}
