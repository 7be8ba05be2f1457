// The watch party's records as the room API and the pushed events hand them over, and this
// device's stored list of rooms: whatever JSON arrives, a reader gives a record or its type
// error, nothing else.
//
// Input: one JSON text. An object is read as a room, a member, a message and a title, and as
// a stored list of rooms (each entry a record); a list as member, message and title lists.
// A stored record written back and read again is the same record; a stored list that gets one
// more room keeps every other entry as it was.

#include "fuzz_support.h"

#include "features/watch_party/domain/local_rooms_store.h"
#include "features/watch_party/domain/watch_party_records.h"
#include "foundation/preferences.h"

#include <QJsonDocument>

namespace {

template<typename Read>
void strictly(Read read)
{
    try {
        read();
    } catch (const WatchPartyTypeError &) {
        // a key of another type: the record is refused, as it should be
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the preference store hands the text back.
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        strictly([&] { (void)WatchPartyRoom::fromJson(o).copyWith({.currentPosition = 1.5}); });
        strictly([&] { (void)WatchPartyMember::fromJson(o).copyWith({.status = QStringLiteral("paused")}); });
        strictly([&] { (void)WatchPartyMessage::fromJson(o); });
        strictly([&] { (void)WatchPartyMovie::fromJson(o); });
        for (auto it = o.begin(); it != o.end(); ++it) {
            const LocalRoomRecord record = LocalRoomRecord::fromJson(it.key(), it.value());
            if (LocalRoomRecord::fromJson(record.roomId, record.toJson()) != record)
                Fuzz::fail("a stored room record does not read back as written", it.key());
            const QJsonDocument written = QJsonDocument::fromJson(record.toJsonText());
            if (!written.isObject() || written.object() != record.toJson())
                Fuzz::fail("a stored room record's text is not its object", it.key());
        }

        static const QString key = QStringLiteral("wp_my_rooms_7");
        static const QString added = QStringLiteral("\u00e9NEW\"ROOM");
        Preferences prefs;
        prefs.setString(key, text);
        LocalRoomsStore store(&prefs, nullptr);
        store.init(7);
        if (store.getAll(7).size() != o.size())
            Fuzz::fail("the stored list read with another number of rooms", text);
        LocalRoomRecord room;
        room.roomId = added;
        room.createdAt = QStringLiteral("2024-06-01T10:00:00.000Z");
        store.add(7, room);
        const QJsonDocument after = QJsonDocument::fromJson(prefs.string(key).toUtf8());
        if (!after.isObject())
            Fuzz::fail("the stored list written back is no JSON object", prefs.string(key));
        QJsonObject expected = o;
        expected.insert(added, room.toJson());
        if (after.object() != expected)
            Fuzz::fail("adding a room changed the other stored entries", prefs.string(key));
    } else if (doc.isArray()) {
        const QJsonArray a = doc.array();
        strictly([&] { (void)WatchPartyMember::listFromJson(a); });
        strictly([&] { (void)WatchPartyMessage::listFromJson(a); });
        strictly([&] { (void)WatchPartyMovie::listFromJson(a); });
        for (const QJsonValue &v : a)
            (void)parseRating(v);
    }
    return 0;
}
