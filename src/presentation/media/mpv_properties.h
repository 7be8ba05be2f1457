#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoroTask>

class MediaEngine;

// What a batch of libmpv properties came to.
struct MpvPropertyResult
{
    // Properties set successfully.
    int applied = 0;
    // Names of the properties whose setting failed, in the order tried.
    QStringList failed;

    [[nodiscard]] bool allOk() const { return failed.isEmpty(); }
};

// Property names and their text values, in the order they are to be set.
using MpvProperties = QList<QPair<QString, QString>>;

// Sets libmpv's own named properties on a player's engine, in their order (a later entry may
// rely on an earlier one, such as "sub-ass-override" before "sub-ass-style-overrides"); the
// requests go out together and their answers are awaited afterwards.
// Properties are best-effort: nothing throws to the caller. A failure of the media layer
// (an engine already closed) is logged and listed in `failed`; a value libmpv itself refuses
// keeps libmpv's previous value and is not reported. The engine is watched while the batch
// runs: once it is gone, every remaining entry fails.
QCoro::Task<MpvPropertyResult> applyMpvProperties(MediaEngine *engine, MpvProperties properties);

// Sets one property the same way; the caller learns nothing of a failure (it is logged).
QCoro::Task<> setMpvProperty(MediaEngine *engine, QString name, QString value);
