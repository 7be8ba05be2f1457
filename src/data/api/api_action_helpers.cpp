/*
 * Reads and writes ids, and moves the parsing of large answers and title lists to pool threads.
 * The pool functions move their arguments into the closure, so the worker holds its own data.
 */
#include "api_action_helpers.h"

#include "api_service.h"

#include "foundation/json_read.h"

#include <cmath>

namespace ApiActionHelpers {

QString idText(qint64 v)
{
    return QString::number(v);
}

std::optional<qint64> integerOf(const QJsonValue &v)
{
    // A JSON number is settled here and does not fall through to the text parsing below.
    if (v.isDouble())
        return JsonRead::integerFrom(v.toDouble());
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = JsonRead::textOrJson(v).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QFuture<OffThread::Result<QJsonValue>> unwrapOnPool(int status, QString body, QStringList secrets)
{
    return OffThread::run([status, body = std::move(body), secrets = std::move(secrets)] {
        return ApiService::unwrap(status, body, secrets);
    });
}

QFuture<OffThread::Result<QList<Movie>>> titlesOnPool(QJsonValue data, ServerConfig server)
{
    return OffThread::run([data = std::move(data), server = std::move(server)] { return ApiService::titlesOf(data, server); });
}

} // namespace ApiActionHelpers
