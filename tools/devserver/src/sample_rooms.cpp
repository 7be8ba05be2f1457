#include "sample_rooms.h"

#include "dev_seed.h"
#include "dev_server.h"

namespace devserver {

QStringList openSampleRooms(DevServer &server, int count)
{
    const qint64 host = server.userId(DevServer::demoUsername());
    const QStringList guestNames{QStringLiteral("sara"), QStringLiteral("ali"), QStringLiteral("neda"), QStringLiteral("mina"),
                                 QStringLiteral("john")};
    QList<qint64> guests;
    for (const QString &name : guestNames) {
        if (const qint64 id = server.userId(name))
            guests.append(id);
    }
    const QList<qint64> series = server.seed().seriesIds();
    QStringList codes;
    for (int i = 0; i < count; ++i) {
        DevSeed::Room room;
        room.hostId = host;
        // A different number of watchers in each room.
        room.guests = guests.mid(0, (i % guests.size()) + 1);
        if (i % 2 == 1 && !series.isEmpty()) {
            room.titleId = series.at((i / 2) % series.size());
            room.episodeId = server.seed().firstEpisodeOf(room.titleId);
        } else {
            room.titleId = 1 + i;
        }
        room.quality = QStringLiteral("720p");
        // The title's subtitle file, drawn by the room player in the user's style.
        room.titleSubtitle = true;
        // A few words from the host and a guest.
        room.chat = {{host, QStringLiteral("سلام! فیلم رو از اول شروع کردم 🍿")},
                     {room.guests.isEmpty() ? host : room.guests.first(), QStringLiteral("عالیه، منم اومدم ❤️")},
                     {host, QStringLiteral("زیرنویس رو هم روشن کنید")}};
        codes.append(server.seed().addRoom(room));
    }
    return codes;
}

} // namespace devserver
