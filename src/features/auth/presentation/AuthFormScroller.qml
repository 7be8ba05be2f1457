import QtQuick
import Nivra

// The scrolling column of the sign-in and register forms. The error toast sits in a band at the
// bottom of the window (92 px up, about 70 px high); on the desktop the form is centred in the
// space above that band, and whenever a toast comes up while the form still reaches into the
// band, the column scrolls just far enough for the button and the footer to stay above the card.
Flickable {
    id: scroller

    property bool desktop: false
    // The top gap of the desktop form when the window leaves no room to centre it.
    property real desktopTopGap: 56
    property real narrowTopGap: 40
    // From the window's bottom to just above the toast card's top (92 px up, 68 px high).
    readonly property real toastBand: 92 + 68 + 4
    default property alias content: column.data

    contentWidth: width
    contentHeight: Math.max(height, column.y + column.implicitHeight + scroller.toastBand)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    function liftAboveToast() {
        const overlap = column.y + column.implicitHeight - (scroller.height - scroller.toastBand);
        // Never past the form's own top: on a window too short for both, the back button and
        // the title stay in view and the user scrolls for the rest.
        const target = Math.min(Math.max(0, overlap), column.y, scroller.contentHeight - scroller.height);
        if (target > scroller.contentY) {
            lift.to = target;
            lift.restart();
        }
    }

    Connections {
        target: AppToast

        function onActiveChanged() {
            if (AppToast.active)
                scroller.liftAboveToast();
        }
    }

    NumberAnimation {
        id: lift

        target: scroller
        property: "contentY"
        duration: 280
        easing.type: Easing.OutCubic
    }

    Column {
        id: column

        objectName: "authFormColumn"
        x: (scroller.width - column.width) / 2
        y: scroller.desktop
           ? Math.max(scroller.desktopTopGap, (scroller.height - scroller.toastBand - column.implicitHeight) / 2)
           : scroller.narrowTopGap
        width: scroller.desktop ? Math.min(440, scroller.width - 48) : scroller.width - 48
        spacing: 0
    }
}
