#pragma once

// Small readers and writers that the action files of ApiService (api_*.cpp) share. Internal to
// data/api: nothing outside this folder includes it.

#include "foundation/off_thread.h"

#include <QFuture>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace ApiActionHelpers {

// An id as a request parameter: plain decimal digits.
QString idText(qint64 v);

// An integer from an integer value, else from its text form; absent when unparsable.
std::optional<qint64> integerOf(const QJsonValue &v);

// ApiService::unwrap on a pool thread, for answers large enough that parsing them would hold up
// the UI. A plain function, not a coroutine: the work's captures stay outside any frame.
QFuture<OffThread::Result<QJsonValue>> unwrapOnPool(int status, QString body, QStringList secrets);

} // namespace ApiActionHelpers
