#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a quiet Qt (the readers log what they refuse; printing that
// for every input would cost more than reading it) and an application object for the readers
// that use timers, threads or files.
namespace Fuzz {

// Silences Qt's messages (a fatal one still ends the run) and makes the QCoreApplication once.
// Call from LLVMFuzzerInitialize.
void initialise(int *argc, char ***argv);

// The input as bytes. A copy: parts of Qt expect the terminating zero that raw data lacks.
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The maps of a JSON input, as the server's readers get them: the object itself, or the objects
// of a top-level list; none for anything else.
QList<QJsonObject> objects(const QByteArray &json);

// Ends the run with a message, as a crash: for a broken promise of a reader (a round trip that
// does not hold), which no sanitizer sees.
[[noreturn]] void fail(const char *what, const QString &detail = {});

} // namespace Fuzz
