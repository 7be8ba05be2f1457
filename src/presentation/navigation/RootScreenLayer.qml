import QtQuick
import Nivra

// Shows the full screens of RootScreens over everything the root view holds (the reel viewer):
// each over a black barrier, fading in over 280 ms and out over 220 ms once the screen emits
// `closeRequested`. The screen puts itself on the root navigator (its own RootNavEntry), so
// Escape and the mouse back button reach it after the sheets opened over it.
Item {
    id: layer

    objectName: "rootScreenLayer"

    Component.onCompleted: RootScreens.attachLayer()
    Component.onDestruction: RootScreens.detachLayer()

    Connections {
        target: RootScreens

        function onOpenRequested(screenId, source, properties) {
            frameComponent.createObject(layer, {
                screenId: screenId,
                screenSource: source,
                screenProperties: properties
            });
        }
    }

    Component {
        id: frameComponent

        Item {
            id: frame

            property int screenId: -1
            property url screenSource
            property var screenProperties: ({})
            property bool closing: false

            function close() {
                if (frame.closing)
                    return;
                frame.closing = true;
                fadeIn.stop();
                fadeOut.start();
            }

            objectName: "rootScreen" + frame.screenId
            anchors.fill: parent
            opacity: 0

            Component.onCompleted: {
                screenLoader.setSource(frame.screenSource, frame.screenProperties);
                fadeIn.start();
            }

            // The barrier: nothing beneath takes the pointer while the screen shows.
            Rectangle {
                anchors.fill: parent
                color: "black"
            }
            PointerBarrier {
                anchors.fill: parent
            }
            Loader {
                id: screenLoader

                objectName: "rootScreenLoader"
                anchors.fill: parent
                onLoaded: {
                    // Any screen type: its close signal is looked up by name.
                    const closeSignal = screenLoader.item["closeRequested"];
                    if (closeSignal)
                        closeSignal.connect(frame.close);
                }
            }

            NumberAnimation {
                id: fadeIn

                target: frame
                property: "opacity"
                to: 1
                duration: 280
            }
            NumberAnimation {
                id: fadeOut

                target: frame
                property: "opacity"
                to: 0
                duration: 220
                onFinished: {
                    RootScreens.finished(frame.screenId);
                    frame.destroy();
                }
            }
        }
    }
}
