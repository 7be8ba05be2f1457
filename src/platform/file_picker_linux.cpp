#include "file_picker.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>
#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

namespace {

// On Linux Qt's FileDialog goes through the desktop portal (or the desktop's own dialog) when
// the platform theme offers one, else Qt's own; a sandboxed app gets the chosen file only
// through the portal, so nothing here may bypass it.
class LinuxFilePicker final : public QuickFilePicker
{
};

} // namespace

bool quickDialogsAvailable(QQmlEngine *engine)
{
    // Asked once per engine: the answer only changes with the installed packages.
    static QHash<const QQmlEngine *, bool> known;
    if (!engine)
        return false;
    if (const auto it = known.constFind(engine); it != known.constEnd())
        return *it;
    QQmlComponent probe(engine);
    probe.setData("import QtQml\nimport Qt.labs.folderlistmodel\nQtObject {}\n", QUrl());
    const bool ready = probe.isReady();
    if (!ready)
        qWarning().noquote() << "file dialogs: Qt's own dialog cannot load:" << probe.errorString().trimmed();
    known.insert(engine, ready);
    return ready;
}

bool FilePicker::nativeDialogAvailable()
{
    // Asked once: a session's portal does not come and go while the app runs, and the answer
    // costs a round trip to the bus. The portal starts on demand, so it counts when the bus can
    // start it as well as when it runs.
    static const bool available = [] {
        const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusConnectionInterface *daemon = bus.isConnected() ? bus.interface() : nullptr;
        if (!daemon)
            return false;
        if (daemon->isServiceRegistered(portal).value())
            return true;
        const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
        return startable.isValid() && startable.value().contains(portal);
    }();
    return available;
}

FilePicker *FilePicker::system()
{
    static LinuxFilePicker picker;
    return &picker;
}
