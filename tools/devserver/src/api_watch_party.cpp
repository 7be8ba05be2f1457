// The watch-party room actions of api.php (wp_*): rooms, members, chat, playback sync, and the
// publications each of them makes on the real-time channels.
#include "api.h"

#include "database.h"
#include "watch_party.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace devserver {

namespace {

// Throws, so the helpers below can dereference or return the room right after a check without an
// else branch.
[[noreturn]] void fail(int status, const QString &message)
{
    throw ApiError{status, message};
}

const QString kMsgNoRoom = QStringLiteral(u"Room یافت نشد");
const QString kMsgClosed = QStringLiteral(u"این Room بسته شده است");
const QString kMsgNotMember = QStringLiteral(u"شما عضو این Room نیستید");
const QString kMsgHostOnly = QStringLiteral(u"فقط مدیر Room می\u200cتواند این کار را انجام دهد");
const QString kMsgFull = QStringLiteral(u"ظرفیت Room تکمیل است");

// For a single value read from the database. A missing row arrives as an invalid QVariant and
// parses to an empty object, which is how wp_create recognises an unknown title or episode.
QJsonObject parsed(const QVariant &v)
{
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

// The same for a json column inside a row from Database::rows, where the text is already a
// QJsonValue.
[[maybe_unused]] QJsonObject parsed(const QJsonValue &v)
{
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

} // namespace

// The room helpers form a chain, each adding one check to the one before: exists, is open, has the
// caller as member, is run by the caller. An action picks the strictest one it needs. The helpers
// are captured by copy, since the handlers run after this function's locals are gone.
void ApiHandler::registerWatchPartyActions()
{
    // A room that exists (any status) / that is still open.
    auto anyRoom = [this](const ApiCall &c) -> WatchParty::Room & {
        // The code is trimmed and upper-cased first, so " ab12 " finds room "AB12". The result is
        // a reference to the stored room: what an action changes through it stays changed, with no
        // separate save step.
        WatchParty::Room *room = m_watchParty->room(c.text(QStringLiteral("room_id")).trimmed().toUpper());
        if (!room)
            fail(404, kMsgNoRoom);
        return *room;
    };
    auto openRoom = [anyRoom](const ApiCall &c) -> WatchParty::Room & {
        WatchParty::Room &room = anyRoom(c);
        // Once the status is anything but "active", the actions built on this helper answer 400.
        if (room.status != QLatin1String("active"))
            fail(400, kMsgClosed);
        return room;
    };
    auto memberRoom = [openRoom](const ApiCall &c) -> WatchParty::Room & {
        WatchParty::Room &room = openRoom(c);
        // Membership is tested after the status, so a closed room answers 400 even to someone who
        // was never in it.
        if (!room.member(c.userId))
            fail(403, kMsgNotMember);
        return room;
    };
    auto hostRoom = [this, memberRoom](const ApiCall &c) -> WatchParty::Room & {
        WatchParty::Room &room = memberRoom(c);
        // With hostOnly() off, any member passes. The membership check still comes first, so a
        // creator who is no longer in the room does not get through either.
        if (m_watchParty->hostOnly() && room.creatorId != c.userId)
            fail(403, kMsgHostOnly);
        return room;
    };
    // The links of a title or an episode, in order.
    auto linksOf = [this](const QString &column, qint64 id) {
        // The column name is pasted into the SQL because a bound value cannot stand for a column.
        // Pass only fixed names such as "title_id" or "episode_id", never text from a request.
        // Ordering by id is what makes "the first link" in wp_create a fixed choice.
        QJsonArray out;
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT json FROM links WHERE %1 = ? ORDER BY id").arg(column), {id});
        for (const QJsonValue &r : rows)
            out.append(parsed(r.toObject().value(QStringLiteral("json"))));
        return out;
    };

    add(QStringLiteral("wp_create"), Kind::Write, true, [this, linksOf](ApiCall &c) -> QJsonValue {
        const qint64 movieId = c.integer(QStringLiteral("movie_id"));
        const QString quality = c.text(QStringLiteral("quality")).trimmed();
        // 0 means that no episode was chosen and the title itself is played.
        const qint64 episodeId = c.optInteger(QStringLiteral("episode_id"), 0);
        const QJsonObject title = parsed(m_db.value(QStringLiteral("SELECT json FROM titles WHERE id = ?"), {movieId}));
        if (title.isEmpty())
            fail(404, QStringLiteral(u"فیلم یافت نشد"));
        QJsonObject episode;
        if (episodeId > 0) {
            // The episode has to belong to the given title; an id from another title finds no row
            // and answers 404.
            episode = parsed(m_db.value(QStringLiteral("SELECT json FROM episodes WHERE id = ? AND title_id = ?"), {episodeId, movieId}));
            if (episode.isEmpty())
                fail(404, QStringLiteral(u"قسمت یافت نشد"));
        }
        // Refers to one of the two locals above, so it stays valid for the rest of the handler.
        // With an episode chosen, the stream and subtitle fallbacks below come from the episode's
        // record, not the title's.
        const QJsonObject &source = episodeId > 0 ? episode : title;
        // The link whose quality label is the chosen one; else one that begins with it ("1080p"
        // for "1080p BluRay"); else the first link; else the title's own stream.
        const QJsonArray links = linksOf(episodeId > 0 ? QStringLiteral("episode_id") : QStringLiteral("title_id"), episodeId > 0 ? episodeId : movieId);
        QString video;
        for (const QJsonValue &l : links) {
            // The comparison ignores case and the first match ends the search. If that link has an
            // empty url, video stays empty and the looser steps below still run.
            if (l.toObject().value(QStringLiteral("quality")).toString().compare(quality, Qt::CaseInsensitive) == 0) {
                video = l.toObject().value(QStringLiteral("url")).toString();
                break;
            }
        }
        // Runs only while video is empty, so an exact match is never replaced and the first
        // fitting link with a url wins. An empty quality is a prefix of every label, so a request
        // without one takes the first link that has a url.
        for (qsizetype i = 0; video.isEmpty() && i < links.size(); ++i) {
            if (links.at(i).toObject().value(QStringLiteral("quality")).toString().startsWith(quality, Qt::CaseInsensitive))
                video = links.at(i).toObject().value(QStringLiteral("url")).toString();
        }
        if (video.isEmpty() && !links.isEmpty())
            video = links.first().toObject().value(QStringLiteral("url")).toString();
        if (video.isEmpty())
            video = source.value(QStringLiteral("video_url")).toString();
        // A path on this server gets the {origin} prefix; a full address is kept as it is. The
        // subtitle is treated the same way, and an empty one stays empty.
        if (video.startsWith(QLatin1Char('/')))
            video = QStringLiteral("{origin}") + video;
        QString subtitle = source.value(QStringLiteral("subtitle_url")).toString();
        if (subtitle.startsWith(QLatin1Char('/')))
            subtitle = QStringLiteral("{origin}") + subtitle;

        WatchParty::Room room;
        room.code = m_watchParty->newCode();
        room.movieId = movieId;
        // A negative id was treated as "no episode" above, so it is stored as 0 too.
        room.episodeId = qMax<qint64>(0, episodeId);
        room.quality = quality;
        room.videoUrl = video;
        room.subtitleUrl = subtitle;
        room.creatorId = c.userId;
        room.createdAtMs = m_watchParty->nowMs();
        // The position and the time it was taken at belong together; a new room starts its clock
        // at the moment of creation.
        room.positionAtMs = room.createdAtMs;
        // The creator is a member from the start, which the member and host checks of the later
        // actions depend on.
        room.members.append(WatchParty::Member{c.userId, room.createdAtMs, QStringLiteral("buffering"), 0, 0});
        return m_watchParty->roomAndMembers(m_watchParty->addRoom(room));
    });

    add(QStringLiteral("wp_join"), Kind::Write, true, [this, openRoom](ApiCall &c) -> QJsonValue {
        WatchParty::Room &room = openRoom(c);
        // Joining again is harmless: a member gets the current room back, with no second entry, no
        // event, and no refusal because the room is full.
        if (!room.member(c.userId)) {
            if (room.members.size() >= WatchParty::kMaxMembers)
                fail(400, kMsgFull);
            room.members.append(WatchParty::Member{c.userId, m_watchParty->nowMs(), QStringLiteral("buffering"), 0, 0});
            // Built after the append, since members.last() has to be the new member. The event is
            // the ordinary member record with a type added.
            QJsonObject event = m_watchParty->memberJson(room, room.members.last());
            event.insert(QStringLiteral("type"), QStringLiteral("member_joined"));
            m_watchParty->publish(WatchParty::roomChannel(room.code), event);
        }
        return m_watchParty->roomAndMembers(room);
    });

    add(QStringLiteral("wp_leave"), Kind::Write, true, [this, memberRoom](ApiCall &c) -> QJsonValue {
        WatchParty::Room &room = memberRoom(c);
        room.members.removeIf([&](const WatchParty::Member &m) { return m.userId == c.userId; });
        // passHost runs after the removal, so the list it sees no longer holds the user who is
        // leaving.
        if (room.creatorId == c.userId)
            WatchParty::passHost(room);
        // The last member to leave closes the room, and from then on openRoom refuses it, so
        // nobody can join it again.
        if (room.members.isEmpty())
            room.status = QStringLiteral("closed");
        m_watchParty->publish(WatchParty::roomChannel(room.code),
                              QJsonObject{{QStringLiteral("type"), QStringLiteral("member_left")}, {QStringLiteral("user_id"), c.userId}});
        m_watchParty->revokeRoomChannels(room.code, c.userId);
        return QJsonValue::Null;
    });

    add(QStringLiteral("wp_close"), Kind::Write, true, [this, hostRoom](ApiCall &c) -> QJsonValue {
        WatchParty::Room &room = hostRoom(c);
        // The position is taken while the room still has its old playing state; clearing the flag
        // first would change what currentPosition has to work from.
        room.position = m_watchParty->currentPosition(room);
        room.playing = false;
        room.status = QStringLiteral("closed");
        m_watchParty->publish(WatchParty::roomChannel(room.code), QJsonObject{{QStringLiteral("type"), QStringLiteral("room_closed")}});
        return QJsonValue::Null;
    });

    // Uses anyRoom, so a closed room can still be read, for instance to learn that it has ended.
    add(QStringLiteral("wp_get"), Kind::Read, true, [this, anyRoom](ApiCall &c) -> QJsonValue {
        return m_watchParty->roomAndMembers(anyRoom(c));
    });

    add(QStringLiteral("wp_active"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const WatchParty::Room *latest = nullptr;
        // Picks, among the open rooms the caller is in, the one joined last: with joins at 1000
        // and 2500 the second wins. On equal times the room met first stays. latest->member cannot
        // be null here, because a room becomes latest only after the caller was found in it.
        for (const WatchParty::Room &room : m_watchParty->rooms()) {
            const WatchParty::Member *me = room.status == QLatin1String("active") ? room.member(c.userId) : nullptr;
            if (me && (!latest || me->joinedAtMs > latest->member(c.userId)->joinedAtMs))
                latest = &room;
        }
        return latest ? QJsonValue(m_watchParty->roomAndMembers(*latest)) : QJsonValue(QJsonValue::Null);
    });

    add(QStringLiteral("wp_get_token"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        return QJsonObject{{QStringLiteral("token"), m_watchParty->issueToken(c.userId)}};
    });

    add(QStringLiteral("wp_heartbeat"), Kind::Write, true, [this, memberRoom](ApiCall &c) -> QJsonValue {
        // Records the member's own time and position only. The room's shared position is left
        // alone and nothing is published, so a heartbeat does not move the other members.
        WatchParty::Room &room = memberRoom(c);
        const double position = c.number(QStringLiteral("position"), 0);
        // Iterates by reference; a copy would lose the update.
        for (WatchParty::Member &m : room.members) {
            if (m.userId == c.userId) {
                m.lastHeartbeatMs = m_watchParty->nowMs();
                m.heartbeatPosition = position;
            }
        }
        return QJsonValue::Null;
    });

    add(QStringLiteral("wp_chat_send"), Kind::Write, true, [this, memberRoom](ApiCall &c) -> QJsonValue {
        WatchParty::Room &room = memberRoom(c);
        const QString text = c.text(QStringLiteral("message"));
        // size() counts UTF-16 units, so an emoji outside the basic plane counts as two. Exactly
        // 2000 is still accepted.
        if (text.size() > 2000)
            fail(400, QStringLiteral(u"پیام بیش از حد طولانی است"));
        // One Message value feeds the stored chat, the event and the answer, so all three carry
        // the same id and time.
        WatchParty::Message message{m_watchParty->nextMessageId(), c.userId, text, m_watchParty->nowMs()};
        room.chat.append(message);
        // Only the published copy gets a type; the answer below is built anew without it.
        QJsonObject event = m_watchParty->messageJson(message);
        event.insert(QStringLiteral("type"), QStringLiteral("chat_message"));
        m_watchParty->publish(WatchParty::chatChannel(room.code), event);
        return QJsonObject{{QStringLiteral("message"), m_watchParty->messageJson(message)}};
    });

    add(QStringLiteral("wp_chat_history"), Kind::Read, true, [this, memberRoom](ApiCall &c) -> QJsonValue {
        WatchParty::Room &room = memberRoom(c);
        const qint64 limit = c.optInteger(QStringLiteral("limit"), WatchParty::kHistoryLimit);
        if (limit < 1 || limit > WatchParty::kHistoryLimit)
            fail(400, QStringLiteral(u"پارامتر limit باید بین ۱ و ۵۰ باشد"));
        QJsonArray messages;
        // Gives the newest messages, oldest first. With 120 stored and a limit of 20 it sends
        // indexes 100 to 119; with 10 stored the start would be -10 and is raised to 0, so all ten
        // are sent.
        for (qsizetype i = qMax<qsizetype>(0, room.chat.size() - limit); i < room.chat.size(); ++i)
            messages.append(m_watchParty->messageJson(room.chat.at(i)));
        return QJsonObject{{QStringLiteral("messages"), messages}};
    });

    add(QStringLiteral("wp_sync"), Kind::Write, true, [this, hostRoom](ApiCall &c) -> QJsonValue {
        WatchParty::Room &room = hostRoom(c);
        const QString action = c.text(QStringLiteral("action_type"));
        // All checks come before the first change, so a refused request leaves the room as it was.
        // They also limit the event names built below to sync_play, sync_pause and sync_seek.
        if (action != QLatin1String("play") && action != QLatin1String("pause") && action != QLatin1String("seek"))
            fail(400, QStringLiteral(u"پارامتر action_type باید play، pause یا seek باشد"));
        // Tested on its own because the default of 0 below would turn a missing position into a
        // jump to the start.
        if (!c.has(QStringLiteral("position")))
            fail(400, QStringLiteral(u"پارامتر position الزامی است"));
        const double position = c.number(QStringLiteral("position"), 0);
        if (position < 0)
            fail(400, QStringLiteral(u"پارامتر position نباید منفی باشد"));
        // Position and time are always set together: the position is the one that held at that
        // moment, and a new value with an old time would give a wrong current position while
        // playing.
        room.position = position;
        room.positionAtMs = m_watchParty->nowMs();
        // "seek" matches neither branch, so it moves the position and keeps the room playing or
        // paused as it was.
        if (action == QLatin1String("play"))
            room.playing = true;
        else if (action == QLatin1String("pause"))
            room.playing = false;
        m_watchParty->publish(WatchParty::roomChannel(room.code), QJsonObject{{QStringLiteral("type"), QStringLiteral("sync_") + action},
                                                                               {QStringLiteral("position"), position},
                                                                               {QStringLiteral("user_id"), c.userId}});
        return QJsonValue::Null;
    });

    add(QStringLiteral("wp_kick"), Kind::Write, true, [this, hostRoom](ApiCall &c) -> QJsonValue {
        WatchParty::Room &room = hostRoom(c);
        const qint64 target = c.integer(QStringLiteral("user_id"));
        // Since the caller cannot be the target, at least the caller remains after the removal,
        // and this action needs no step that closes an empty room as wp_leave does.
        if (target == c.userId)
            fail(400, QStringLiteral(u"نمی\u200cتوانید خودتان را اخراج کنید"));
        if (!room.member(target))
            fail(404, QStringLiteral(u"این کاربر عضو Room نیست"));
        room.members.removeIf([&](const WatchParty::Member &m) { return m.userId == target; });
        // Reached only when hostOnly() is off and another member removes the creator; with it on,
        // the caller is the creator and cannot be the target.
        if (room.creatorId == target)
            WatchParty::passHost(room);
        // The removed user is told on the personal channel, with the room's code because that
        // channel is not tied to one room. The others get the same member_left event as when
        // someone leaves by choice.
        m_watchParty->publish(WatchParty::personalChannel(target),
                              QJsonObject{{QStringLiteral("type"), QStringLiteral("kicked")}, {QStringLiteral("room_id"), room.code}});
        m_watchParty->publish(WatchParty::roomChannel(room.code),
                              QJsonObject{{QStringLiteral("type"), QStringLiteral("member_left")}, {QStringLiteral("user_id"), target}});
        m_watchParty->revokeRoomChannels(room.code, target);
        return QJsonValue::Null;
    });

    add(QStringLiteral("wp_user_status"), Kind::Write, true, [this, memberRoom](ApiCall &c) -> QJsonValue {
        WatchParty::Room &room = memberRoom(c);
        const QString status = c.text(QStringLiteral("status"));
        static const QStringList allowed{QStringLiteral("watching"), QStringLiteral("paused"), QStringLiteral("buffering"), QStringLiteral("disconnected")};
        // The match is exact and case-sensitive, so "Paused" answers 400.
        if (!allowed.contains(status))
            fail(400, QStringLiteral(u"وضعیت نامعتبر است"));
        for (WatchParty::Member &m : room.members) {
            if (m.userId == c.userId)
                m.status = status;
        }
        m_watchParty->publish(WatchParty::roomChannel(room.code), QJsonObject{{QStringLiteral("type"), QStringLiteral("member_status")},
                                                                               {QStringLiteral("user_id"), c.userId},
                                                                               {QStringLiteral("status"), status}});
        return QJsonValue::Null;
    });

    add(QStringLiteral("wp_search_movies"), Kind::Read, true, [this, linksOf](ApiCall &c) -> QJsonValue {
        // No usable pattern gives an empty list, not an error and not the whole catalogue.
        const std::optional<QString> pattern = containsPattern(c.optText(QStringLiteral("q")).trimmed());
        if (!pattern)
            return QJsonObject{{QStringLiteral("movies"), QJsonArray()}};
        // The doubled backslash is one backslash in the SQL: it makes that character the escape in
        // the pattern, so an escaped % or _ matches itself. Equal views are ordered by id, so the
        // same search keeps the same order.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT id, is_series, json FROM titles WHERE search LIKE ? ESCAPE '\\' ORDER BY views DESC, id LIMIT 30"),
                                          {*pattern});
        QJsonArray movies;
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            const qint64 id = row.value(QStringLiteral("id")).toInteger();
            const QJsonObject t = parsed(row.value(QStringLiteral("json")));
            const bool series = row.value(QStringLiteral("is_series")).toInt() == 1;
            // A series offers the qualities of its first episode.
            const qint64 firstEpisode = series ? m_db.count(QStringLiteral("SELECT id FROM episodes WHERE title_id = ? ORDER BY season_number, episode_number LIMIT 1"), {id}) : 0;
            // Database::count reads the first column as a number, here an episode id and not a
            // count. A series without episodes gives 0.
            const QJsonArray links = series ? linksOf(QStringLiteral("episode_id"), firstEpisode) : linksOf(QStringLiteral("title_id"), id);
            QJsonArray qualities;
            for (const QJsonValue &l : links) {
                const QString label = l.toObject().value(QStringLiteral("quality")).toString();
                // Keeps each label once, in link order: "1080p", "720p", "1080p" gives two
                // entries. The comparison is exact, so labels that differ only in case both stay.
                if (!label.isEmpty() && !qualities.contains(label))
                    qualities.append(label);
            }
            movies.append(QJsonObject{{QStringLiteral("id"), id},
                                      {QStringLiteral("title"), t.value(QStringLiteral("title")).toString()},
                                      {QStringLiteral("poster_url"), t.value(QStringLiteral("poster_url")).toString()},
                                      {QStringLiteral("is_series"), series},
                                      {QStringLiteral("qualities"), qualities},
                                      {QStringLiteral("rating"), t.value(QStringLiteral("rating"))}});
        }
        return QJsonObject{{QStringLiteral("movies"), movies}};
    });
}

// Rewrites a finished answer into one odd shape chosen by kind, so the client can be tried against
// it. The envelope is taken apart into copies, one copy is edited, and the parts are put back
// together at the end.
QByteArray patchWatchPartyAnswer(const QString &kind, const QByteArray &body, const QJsonArray &controlTexts)
{
    QJsonObject env = QJsonDocument::fromJson(body).object();
    // A body that is not a JSON object, or is an empty one, goes back byte for byte.
    if (env.isEmpty())
        return body;
    const QJsonValue dataValue = env.value(QStringLiteral("data"));
    QJsonObject data = dataValue.toObject();
    // Two layouts are handled: the room under a "room" key, with the members beside it, or `data`
    // being the room itself.
    const bool nested = data.contains(QStringLiteral("room"));
    QJsonObject room = nested ? data.value(QStringLiteral("room")).toObject() : data;
    // Returns at once, since the common ending below would write `data` back over the null.
    if (kind == QLatin1String("data_null")) {
        env.insert(QStringLiteral("data"), QJsonValue::Null);
        return QJsonDocument(env).toJson(QJsonDocument::Compact);
    }
    if (kind == QLatin1String("id_as_number")) {
        room.insert(QStringLiteral("id"), 42);
    } else if (kind == QLatin1String("playing_as_number")) {
        // A missing is_playing reads as false and is sent as 0.
        room.insert(QStringLiteral("is_playing"), room.value(QStringLiteral("is_playing")).toBool() ? 1 : 0);
    } else if (kind == QLatin1String("members_missing")) {
        data.remove(QStringLiteral("members"));
    } else if (kind == QLatin1String("control_messages")) {
        // The texts go after the messages already there; without a messages array they make up the
        // whole list. Ids are raised before use, so the first is 900001.
        QJsonArray messages = data.value(QStringLiteral("messages")).toArray();
        qint64 id = 900000;
        for (const QJsonValue &text : controlTexts) {
            messages.append(QJsonObject{{QStringLiteral("id"), ++id},
                                        {QStringLiteral("user_id"), 1},
                                        {QStringLiteral("username"), QStringLiteral("demo")},
                                        {QStringLiteral("message"), text.toString()},
                                        {QStringLiteral("created_at"), QStringLiteral("2024-05-01 10:00:00")},
                                        {QStringLiteral("avatar"), QString()}});
        }
        data.insert(QStringLiteral("messages"), messages);
    }
    // The room is a copy, so it has to be written back. In the flat layout it replaces `data`,
    // except for the two kinds that edited `data` directly: for them the room copy is the state
    // before the edit and would undo it.
    if (nested)
        data.insert(QStringLiteral("room"), room);
    else if (kind != QLatin1String("members_missing") && kind != QLatin1String("control_messages"))
        data = room;
    env.insert(QStringLiteral("data"), data);
    return QJsonDocument(env).toJson(QJsonDocument::Compact);
}

} // namespace devserver
