import QtQuick
import Nivra

// Plans the first screen of a page that builds in stages and tells its scheduler of the page's
// first frame: the sections (`sections`, in their order down the page) that start within `reach`
// px of the first one's top are let build at once, in order, each measured before the next is
// placed; the rest follow after the first frame. A hidden section takes no room. No plan is made
// before the page is `ready` (it has what it shows, so the sections' heights are known), and
// none twice.
Item {
    id: planner

    required property StagedBuild staging
    required property list<Item> sections
    property bool ready: true
    property real reach: 0

    function plan() {
        if (!planner.ready || planner.reach <= 0)
            return;
        let next = planner.staging.planFirstScreen(planner.reach);
        while (next >= 0)
            next = planner.staging.placeInFirstScreen(planner.heightOf(next));
    }
    function heightOf(index) {
        const section = planner.sections[index];
        return section && section.visible ? section.height : 0;
    }

    visible: false
    // Planned as soon as the page has what it shows, so that its next frame has the first
    // screen; asked again from the event loop should the plan not be made yet.
    onReadyChanged: {
        planner.plan();
        planner.staging.requestPlan();
    }
    onReachChanged: planner.staging.requestPlan()
    Component.onCompleted: planner.staging.requestPlan()

    Connections {
        target: planner.staging

        function onPlanWanted() {
            planner.plan();
        }
        // A page with no sections yet is planned once they come.
        function onSectionCountChanged() {
            planner.staging.requestPlan();
        }
    }
    Connections {
        target: planner.Window.window
        enabled: !planner.staging.firstFrameShown

        function onFrameSwapped() {
            planner.staging.frameShown();
        }
    }
}
