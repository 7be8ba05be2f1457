#include "mpv_properties.h"

#include "media_engine.h"

#include <QPointer>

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
    for (const auto &[name, value] : std::as_const(properties)) {
        const QString failure = co_await trySet(guard, name, value);
        if (failure.isEmpty())
            ++result.applied;
        else
            result.failed.append(name);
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
