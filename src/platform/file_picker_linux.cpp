#include "file_picker.h"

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

FilePicker *FilePicker::system()
{
    static LinuxFilePicker picker;
    return &picker;
}
