#pragma once

#include "foundation/staged_build.h"

#include <QQmlEngine>

// The staged-build scheduler as QML sees it: a property of a screen's state object that the
// page binds its sections to, never made by QML itself.
struct StagedBuildForeign
{
    Q_GADGET
    QML_FOREIGN(StagedBuild)
    QML_NAMED_ELEMENT(StagedBuild)
    QML_UNCREATABLE("made by a screen's state object")
};
