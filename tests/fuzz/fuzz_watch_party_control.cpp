// The watch party's control messages, read from any member's chat text, and the lobby's and
// the room player's readers of what the room API answers.
//
// Input: a chat text. Read as an episode and as a host message, each number of the message
// read; an id that reads is written into a fresh message and comes back as itself, all 64
// bits. When the text after either prefix is a JSON object, it is also read as a lobby room,
// an episode, a season and an episodes answer.

#include "fuzz_support.h"

#include "features/watch_party/domain/lobby_rules.h"
#include "features/watch_party/domain/room_playback_rules.h"
#include "features/watch_party/domain/watch_party_control.h"

#include <QJsonArray>

#include <stdexcept>

namespace {

void roundTrip(qint64 id)
{
    const std::optional<QJsonObject> host = WatchPartyControl::objectOf(WatchPartyControl::hostText(id), WatchPartyControl::kHostPrefix);
    if (!host || WatchPartyControl::integer(host->value(QStringLiteral("host_user_id"))) != id)
        Fuzz::fail("a host id did not come back as itself", QString::number(id));
    const std::optional<QJsonObject> episode = WatchPartyControl::objectOf(
        WatchPartyControl::episodeText(id, id, id, QString(), QString(), QString(), QString()), WatchPartyControl::kEpisodePrefix);
    if (!episode || WatchPartyControl::integer(episode->value(QStringLiteral("episode_id"))) != id
        || WatchPartyControl::integer(episode->value(QStringLiteral("episode_number"))) != id)
        Fuzz::fail("an episode id did not come back as itself", QString::number(id));
}

void readAsAnswers(const QJsonObject &o)
{
    Q_UNUSED(LobbyRules::extractWatchCount(o));
    const LobbyRules::EpisodeChoice choice = LobbyRules::episodeChoice(o);
    Q_UNUSED(LobbyRules::episodeBadge(true, choice.seasonNumber, choice.episodeNumber));
    Q_UNUSED(LobbyRules::seasonLabel(o));
    Q_UNUSED(LobbyRules::episodeRow(o, 1));
    Q_UNUSED(LobbyRules::pickedEpisode(o, o, 0));
    Q_UNUSED(LobbyRules::groupLinks(o.value(QStringLiteral("links")).toArray()));
    for (auto it = o.begin(); it != o.end(); ++it) {
        Q_UNUSED(LobbyRules::intOf(it.value()));
        Q_UNUSED(LobbyRules::textOf(it.value()));
        Q_UNUSED(RoomPlaybackRules::lenientInt(it.value().toVariant()));
        Q_UNUSED(RoomPlaybackRules::lenientOptionalInt(it.value().toVariant()));
    }
    try {
        const QList<QVariantMap> entries = RoomPlaybackRules::episodeEntries(o);
        for (const QVariantMap &e : entries) {
            const qint64 id = RoomPlaybackRules::lenientInt(e.value(QStringLiteral("episode_id")));
            if (RoomPlaybackRules::indexOfEpisode(entries, id) < 0)
                Fuzz::fail("an episode is not found by its own id", QString::number(id));
        }
    } catch (const std::runtime_error &) {
        // "seasons" that is no list: the answer is refused, as it should be
    }
    const QList<QVariantMap> links = RoomPlaybackRules::playableLinks(o);
    Q_UNUSED(RoomPlaybackRules::chooseLink(links, o.value(QStringLiteral("quality")).toString()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    for (const QString &prefix : {WatchPartyControl::kEpisodePrefix, WatchPartyControl::kHostPrefix}) {
        const std::optional<QJsonObject> message = WatchPartyControl::objectOf(text, prefix);
        if (!message)
            continue;
        for (auto it = message->begin(); it != message->end(); ++it) {
            if (const std::optional<qint64> n = WatchPartyControl::integer(it.value()))
                roundTrip(*n);
            if (it.value().isString())
                Q_UNUSED(WatchPartyControl::isWebUrl(it.value().toString()));
        }
        readAsAnswers(*message);
    }
    Q_UNUSED(LobbyRules::roomCodeFromText(text, QStringLiteral("nivra.example")));
    return 0;
}
