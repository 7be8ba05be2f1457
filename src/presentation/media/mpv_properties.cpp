#include "mpv_properties.h"

#include "media_engine.h"

#include <QPointer>

#include <vector>

namespace {

// Sets one property; returns the failure's text, empty on success.
QCoro::Task<QString> trySet(QPointer<MediaEngine> engine, const QString &name, const QString &value)
{
    QString failure;
    if (!engine) {
        failure = QStringLiteral("the media engine is closed");
    } else {
        try {
            co_await engine->setRawProperty(name, value);
        } catch (const MediaEngineError &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    if (!failure.isEmpty())
        qCWarning(lcMedia).noquote().nospace() << "🔴 mpv setProperty FAILED: " << name << "=" << value << " → " << failure;
    co_return failure;
}

} // namespace

QCoro::Task<MpvPropertyResult> applyMpvProperties(MediaEngine *engine, MpvProperties properties)
{
    MpvPropertyResult result;
    if (properties.isEmpty())
        co_return result;

    const QPointer<MediaEngine> guard(engine);
    // Every request goes out at once and the answers are awaited afterwards: the engine hands
    // requests to the player core in the order they are made, so a later entry still finds an
    // earlier one in place, and the batch costs one round trip to the core instead of one an
    // entry (a dozen of them before every open).
    std::vector<QCoro::Task<QString>> pending;
    pending.reserve(static_cast<size_t>(properties.size()));
    for (const auto &[name, value] : std::as_const(properties))
        pending.push_back(trySet(guard, name, value));
    for (qsizetype i = 0; i < properties.size(); ++i) {
        const QString failure = co_await std::move(pending[static_cast<size_t>(i)]);
        if (failure.isEmpty())
            ++result.applied;
        else
            result.failed.append(properties.at(i).first);
    }
    if (!result.failed.isEmpty()) {
        qCWarning(lcMedia).noquote().nospace() << "mpv properties: " << result.applied << " applied, " << result.failed.size()
                                               << " failed: " << result.failed.join(QStringLiteral(", "));
    }
    co_return result;
}

QCoro::Task<> setMpvProperty(MediaEngine *engine, QString name, QString value)
{
    co_await trySet(QPointer<MediaEngine>(engine), name, value);
}
