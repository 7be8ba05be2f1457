#pragma once

// Small readers and writers that the action files of ApiService (api_*.cpp) share. Internal to
// data/api: nothing outside this folder includes it.

#include "data/api/server_config.h"
#include "data/models/movie.h"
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

// ApiService::titlesOf on a pool thread: a list of titles read from an answer parsed there.
QFuture<OffThread::Result<QList<Movie>>> titlesOnPool(QJsonValue data, ServerConfig server);

} // namespace ApiActionHelpers
