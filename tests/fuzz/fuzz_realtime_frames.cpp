// Text frames of the watch party's real-time channel: pings, replies to the client's commands
// (connect, subscribe) and pushes (publications, presence, a dropped channel), as whatever
// answers on the other end of the socket sends them.
//
// Input: one text frame (UTF-8). Each of its messages is read as the client reads it; a reply
// is read as the answer to each command the client sends, and is a result or an error.

#include "fuzz_support.h"

#include "features/watch_party/data/centrifugo_service.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList methods{QStringLiteral("connect"), QStringLiteral("subscribe")};
    const QString frame = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> messages = CentrifugoService::frameMessages(frame);
    for (const QByteArray &line : messages) {
        if (line.trimmed().isEmpty())
            Fuzz::fail("a blank line read as a message", frame);
        const CentrifugoService::Message message = CentrifugoService::readMessage(line);
        switch (message.kind) {
        case CentrifugoService::Message::Kind::Ignored:
        case CentrifugoService::Message::Kind::Ping:
            break;
        case CentrifugoService::Message::Kind::Reply:
            for (const QString &method : methods) {
                const std::optional<CentrifugoService::Reply> reply = CentrifugoService::readReply(message.object, message.id, method);
                if (reply && reply->kind == CentrifugoService::Reply::Kind::None)
                    Fuzz::fail("a reply read as no reply", QString::fromUtf8(line));
            }
            break;
        case CentrifugoService::Message::Kind::Push:
            // What the room reads of an event: its type, its payload and where it came from.
            if (message.push.event) {
                Q_UNUSED(message.push.event->type.size());
                Q_UNUSED(message.push.event->data.keys());
                Q_UNUSED(message.push.event->channel.size());
            }
            break;
        }
    }
    return 0;
}
