// The preference file as the store finds it on disk: whatever another version, a crash half
// way through a write or a user's editor left there.
//
// Input: the file's content. The store loads it, is read through every typed getter, takes one
// change and flushes; a second store then loads what the first wrote and must hold the same
// entries. Content that does not parse is set aside whole, and the store starts empty.

#include "fuzz_support.h"

#include "foundation/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;

QString valueText(const Preferences &p, const QString &key, Preferences::Type type)
{
    switch (type) {
    case Preferences::Type::String: return p.getString(key).value_or(QStringLiteral("<absent>"));
    case Preferences::Type::StringList: return p.getStringList(key).value_or(QStringList{}).join(QChar(0x1F));
    case Preferences::Type::Int: return QString::number(p.getInt(key).value_or(-1));
    // Compared as values: -0 and 0 are the same setting.
    case Preferences::Type::Double: return QString::number(p.getDouble(key).value_or(-1.0) + 0.0, 'g', 17);
    case Preferences::Type::Bool: return p.getBool(key).value_or(false) ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

// An entry's type and value as text, to compare two stores.
QString describe(const Preferences &p, const QString &key)
{
    const std::optional<Preferences::Type> type = p.typeOf(key);
    if (!type)
        return QStringLiteral("<absent>");
    return QString::number(int(*type)) + QLatin1Char(':') + valueText(p, key, *type);
}

void readAll(const Preferences &p)
{
    const QStringList keys = p.keys();
    for (const QString &key : keys) {
        // Every getter, the wrong types included: those answer "absent".
        Q_UNUSED(p.getString(key));
        Q_UNUSED(p.getStringList(key));
        Q_UNUSED(p.getInt(key));
        Q_UNUSED(p.getDouble(key));
        Q_UNUSED(p.getBool(key));
        Q_UNUSED(p.string(key));
        Q_UNUSED(p.integer(key));
        Q_UNUSED(p.boolean(key));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    // In memory where the machine has it: every input is written, read and written again.
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/nivra-fuzz-prefs-XXXXXX"));
    if (!folder->isValid())
        Fuzz::fail("no temporary folder", folder->errorString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDir dir(folder->path());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    const QByteArray content = Fuzz::bytes(data, size);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            Fuzz::fail("cannot write the input file", file.errorString());
    }

    QStringList keys;
    QStringList values;
    {
        Preferences first(path);
        readAll(first);
        if (!first.backupPath().isEmpty()) {
            QFile backup(first.backupPath());
            if (!backup.open(QIODevice::ReadOnly) || backup.readAll() != content)
                Fuzz::fail("unreadable preferences were not set aside whole", first.backupPath());
            if (!first.keys().isEmpty())
                Fuzz::fail("a store whose file was set aside is not empty");
        }
        first.setString(QStringLiteral("fuzz.written"), QStringLiteral("x"));
        if (!first.flush())
            Fuzz::fail("the store could not write its file", path);
        keys = first.keys();
        keys.sort();
        for (const QString &key : std::as_const(keys))
            values << describe(first, key);
    }

    Preferences second(path);
    if (!second.backupPath().isEmpty())
        Fuzz::fail("the store cannot read the file it wrote itself", second.backupPath());
    QStringList keysAgain = second.keys();
    keysAgain.sort();
    if (keysAgain != keys)
        Fuzz::fail("the written preferences hold other keys", keys.join(QLatin1Char(',')) + QLatin1Char('\n') + keysAgain.join(QLatin1Char(',')));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (describe(second, keys.at(i)) != values.at(i))
            Fuzz::fail("a preference reads back differently", keys.at(i));
    }
    return 0;
}
