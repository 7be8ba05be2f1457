#include "fuzz_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

namespace {

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

void initialise(int *argc, char ***argv)
{
    qInstallMessageHandler(quietHandler);
    if (!QCoreApplication::instance()) {
        // The program name alone: QCoreApplication takes the options it knows out of its
        // arguments, and libFuzzer reads its own from the same list afterwards.
        static int appArgc = 1;
        static char *appArgv[] = {*argc > 0 ? (*argv)[0] : nullptr, nullptr};
        static QCoreApplication *app = new QCoreApplication(appArgc, appArgv);
        Q_UNUSED(app);
    }
}

QList<QJsonObject> objects(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (doc.isObject())
        return {doc.object()};
    QList<QJsonObject> maps;
    const QJsonArray list = doc.array();
    for (const QJsonValue &v : list) {
        if (v.isObject())
            maps.append(v.toObject());
    }
    return maps;
}

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace Fuzz
