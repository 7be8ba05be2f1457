/*
 * Answers what the chat and members panels ask, by going through their RoomPanelSource at each
 * call instead of keeping the provider, the room or the host flag. Reads flow from the provider to
 * the panel: the row lists are the provider's own models, and ids, counts and rights are worked
 * out on demand. Actions flow the other way, as sendMessage() and kickUser() tasks that are
 * started and not awaited. The only state held here is whether the emoji table is open. Since the
 * other values are not stored, bindings to them refresh only when changed() is emitted on the
 * panel.
 */
#include "room_panel_states.h"

#include "foundation/detached.h"
#include "services/watch_party_provider.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Chat

RoomChatPanelState::RoomChatPanelState(RoomPanelSource source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
}

// Hands out the provider's own model, not a copy, so row changes reach the view through the
// model's signals. Null while there is no provider, which leaves the view without rows.
QAbstractListModel *RoomChatPanelState::messages() const
{
    WatchPartyProvider *provider = m_source.provider();
    return provider ? provider->messagesList() : nullptr;
}

// Asks the source for the room, not the provider, so the answer follows whichever room the player
// currently sees. The empty result turns into -1 in hostUserIdValue(), the form QML reads.
std::optional<qint64> RoomChatPanelState::hostUserId() const
{
    const std::optional<WatchPartyRoom> room = m_source.room();
    if (!room)
        return std::nullopt;
    return room->creatorId;
}

void RoomChatPanelState::setShowEmojis(bool show)
{
    // A write of the value already held emits nothing, so a two-way binding on showEmojis cannot
    // keep triggering itself.
    if (show == m_showEmojis)
        return;
    m_showEmojis = show;
    Q_EMIT showEmojisChanged();
}

// "hi" gives "hi", a space and the emoji; "hi " gets no second space; an empty text becomes the
// emoji alone. Only the plain space character counts as a separator, so a text ending in a line
// break still gets a space before the emoji.
QString RoomChatPanelState::withEmoji(const QString &text, const QString &emoji)
{
    if (text.isEmpty() || text.endsWith(QLatin1Char(' ')))
        return text + emoji;
    return text + QLatin1Char(' ') + emoji;
}

bool RoomChatPanelState::send(const QString &text)
{
    // trimmed() strips tabs and line breaks as well as spaces at both ends, so a text made only of
    // line breaks is refused too. White space inside the message stays as typed.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // The task runs on its own after this call returns. The result of send() therefore speaks
    // about the typed text, not about delivery, and a later failure cannot change it.
    if (WatchPartyProvider *provider = m_source.provider())
        runDetached(provider->sendMessage(trimmed));
    return true;
}

QVariantList RoomChatPanelState::emojiGroupsValue()
{
    QVariantList out;
    // Each group is wrapped as one QVariant, so QML gets a list of lists and can show the groups
    // separately. Appending the cells themselves would flatten the table and lose the group
    // borders.
    for (const QStringList &group : emojiGroups())
        out << QVariant(group);
    return out;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. It must stay unchanged after that, because the emojiGroups property is declared
// CONSTANT and QML will not read it again.
const QList<QStringList> &RoomChatPanelState::emojiGroups()
{
    // Faces; hearts and hands; cinema and reactions; time, weather, party, food, games and talk.
    // Written as code points: the cells that carry the emoji presentation selector (U+FE0F)
    // keep it, and the repeats are cells of their own.
    static const QList<QStringList> groups{
        {QStringLiteral(u"\U0001F600"), QStringLiteral(u"\U0001F603"), QStringLiteral(u"\U0001F604"),
         QStringLiteral(u"\U0001F601"), QStringLiteral(u"\U0001F606"), QStringLiteral(u"\U0001F605"),
         QStringLiteral(u"\U0001F923"), QStringLiteral(u"\U0001F602"), QStringLiteral(u"\U0001F642"),
         QStringLiteral(u"\U0001F643"), QStringLiteral(u"\U0001F609"), QStringLiteral(u"\U0001F60A"),
         QStringLiteral(u"\U0001F607"), QStringLiteral(u"\U0001F970"), QStringLiteral(u"\U0001F60D"),
         QStringLiteral(u"\U0001F929"), QStringLiteral(u"\U0001F618"), QStringLiteral(u"\U0001F617"),
         QStringLiteral(u"\U0001F61A"), QStringLiteral(u"\U0001F619"), QStringLiteral(u"\U0001F972"),
         QStringLiteral(u"\U0001F60B"), QStringLiteral(u"\U0001F61B"), QStringLiteral(u"\U0001F61C"),
         QStringLiteral(u"\U0001F92A"), QStringLiteral(u"\U0001F61D"), QStringLiteral(u"\U0001F917"),
         QStringLiteral(u"\U0001F92D"), QStringLiteral(u"\U0001F92B"), QStringLiteral(u"\U0001F914"),
         QStringLiteral(u"\U0001F910"), QStringLiteral(u"\U0001F928"), QStringLiteral(u"\U0001F610"),
         QStringLiteral(u"\U0001F611"), QStringLiteral(u"\U0001F636"), QStringLiteral(u"\U0001F60F"),
         QStringLiteral(u"\U0001F612"), QStringLiteral(u"\U0001F644"), QStringLiteral(u"\U0001F62C"),
         QStringLiteral(u"\U0001F62E"), QStringLiteral(u"\U0001F62F"), QStringLiteral(u"\U0001F634"),
         QStringLiteral(u"\U0001F924"), QStringLiteral(u"\U0001F62A"), QStringLiteral(u"\U0001F635"),
         QStringLiteral(u"\U0001F92F"), QStringLiteral(u"\U0001F920"), QStringLiteral(u"\U0001F973"),
         QStringLiteral(u"\U0001F60E"), QStringLiteral(u"\U0001F913"), QStringLiteral(u"\U0001F9D0"),
         QStringLiteral(u"\U0001F615"), QStringLiteral(u"\U0001F61F"), QStringLiteral(u"\U0001F641"),
         QStringLiteral(u"\U0001F62F"), QStringLiteral(u"\U0001F632"), QStringLiteral(u"\U0001F633"),
         QStringLiteral(u"\U0001F97A"), QStringLiteral(u"\U0001F626"), QStringLiteral(u"\U0001F627"),
         QStringLiteral(u"\U0001F628"), QStringLiteral(u"\U0001F630"), QStringLiteral(u"\U0001F625"),
         QStringLiteral(u"\U0001F622"), QStringLiteral(u"\U0001F62D"), QStringLiteral(u"\U0001F631"),
         QStringLiteral(u"\U0001F616"), QStringLiteral(u"\U0001F623"), QStringLiteral(u"\U0001F61E"),
         QStringLiteral(u"\U0001F613"), QStringLiteral(u"\U0001F629"), QStringLiteral(u"\U0001F62B"),
         QStringLiteral(u"\U0001F971"), QStringLiteral(u"\U0001F624"), QStringLiteral(u"\U0001F621"),
         QStringLiteral(u"\U0001F92C"), QStringLiteral(u"\U0001F92F"), QStringLiteral(u"\U0001F633"),
         QStringLiteral(u"\U0001F975"), QStringLiteral(u"\U0001F976")},
        {QStringLiteral(u"\u2764\uFE0F"), QStringLiteral(u"\U0001F9E1"), QStringLiteral(u"\U0001F49B"),
         QStringLiteral(u"\U0001F49A"), QStringLiteral(u"\U0001F499"), QStringLiteral(u"\U0001F49C"),
         QStringLiteral(u"\U0001F5A4"), QStringLiteral(u"\U0001F90D"), QStringLiteral(u"\U0001F90E"),
         QStringLiteral(u"\U0001F494"), QStringLiteral(u"\u2763\uFE0F"), QStringLiteral(u"\U0001F495"),
         QStringLiteral(u"\U0001F49E"), QStringLiteral(u"\U0001F493"), QStringLiteral(u"\U0001F497"),
         QStringLiteral(u"\U0001F496"), QStringLiteral(u"\U0001F498"), QStringLiteral(u"\U0001F49D"),
         QStringLiteral(u"\U0001F49F"), QStringLiteral(u"\u2665\uFE0F"), QStringLiteral(u"\U0001F60D"),
         QStringLiteral(u"\U0001F970"), QStringLiteral(u"\U0001F618"), QStringLiteral(u"\U0001F63B"),
         QStringLiteral(u"\U0001F63D"), QStringLiteral(u"\U0001F44D"), QStringLiteral(u"\U0001F44E"),
         QStringLiteral(u"\U0001F44F"), QStringLiteral(u"\U0001F64C"), QStringLiteral(u"\U0001F91D"),
         QStringLiteral(u"\U0001F64F"), QStringLiteral(u"\u270C\uFE0F"), QStringLiteral(u"\U0001F91E"),
         QStringLiteral(u"\U0001F91F"), QStringLiteral(u"\U0001F918"), QStringLiteral(u"\U0001F44C"),
         QStringLiteral(u"\U0001F90C"), QStringLiteral(u"\u270B"), QStringLiteral(u"\U0001F91A"),
         QStringLiteral(u"\U0001F596")},
        {QStringLiteral(u"\U0001F3AC"), QStringLiteral(u"\U0001F3A5"), QStringLiteral(u"\U0001F4FA"),
         QStringLiteral(u"\U0001F37F"), QStringLiteral(u"\U0001F3AB"), QStringLiteral(u"\U0001F39E\uFE0F"),
         QStringLiteral(u"\U0001F4FD\uFE0F"), QStringLiteral(u"\U0001F3AC"), QStringLiteral(u"\u2B50"),
         QStringLiteral(u"\U0001F31F"), QStringLiteral(u"\u2728"), QStringLiteral(u"\U0001F4AB"),
         QStringLiteral(u"\U0001F3C6"), QStringLiteral(u"\U0001F3C5"), QStringLiteral(u"\U0001F947"),
         QStringLiteral(u"\U0001F525"), QStringLiteral(u"\U0001F4AF"), QStringLiteral(u"\U0001F3B5"),
         QStringLiteral(u"\U0001F3B6"), QStringLiteral(u"\U0001F3BC"), QStringLiteral(u"\U0001F3AD"),
         QStringLiteral(u"\U0001F39F\uFE0F"), QStringLiteral(u"\U0001F3AA"), QStringLiteral(u"\U0001F632"),
         QStringLiteral(u"\U0001F631"), QStringLiteral(u"\U0001F929"), QStringLiteral(u"\U0001F62D"),
         QStringLiteral(u"\U0001F602"), QStringLiteral(u"\U0001F923"), QStringLiteral(u"\U0001F622")},
        {QStringLiteral(u"\U0001F550"), QStringLiteral(u"\u23F0"), QStringLiteral(u"\U0001F319"),
         QStringLiteral(u"\u2600\uFE0F"), QStringLiteral(u"\U0001F308"), QStringLiteral(u"\u26A1"),
         QStringLiteral(u"\u2744\uFE0F"), QStringLiteral(u"\U0001F389"), QStringLiteral(u"\U0001F38A"),
         QStringLiteral(u"\U0001F388"), QStringLiteral(u"\U0001F381"), QStringLiteral(u"\U0001F382"),
         QStringLiteral(u"\U0001F355"), QStringLiteral(u"\U0001F354"), QStringLiteral(u"\U0001F35F"),
         QStringLiteral(u"\U0001F37F"), QStringLiteral(u"\u2615"), QStringLiteral(u"\U0001F375"),
         QStringLiteral(u"\U0001F964"), QStringLiteral(u"\U0001F37A"), QStringLiteral(u"\u26BD"),
         QStringLiteral(u"\U0001F3C0"), QStringLiteral(u"\U0001F3AE"), QStringLiteral(u"\U0001F3AF"),
         QStringLiteral(u"\U0001F3B2"), QStringLiteral(u"\U0001F4AC"), QStringLiteral(u"\U0001F4AD"),
         QStringLiteral(u"\U0001F5EF\uFE0F"), QStringLiteral(u"\U0001F441\uFE0F"),
         QStringLiteral(u"\U0001F9E0")},
    };
    return groups;
}

// ---------------------------------------------------------------------------------------------
// Members

RoomMembersPanelState::RoomMembersPanelState(RoomPanelSource source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
}

// As with the chat rows, this is the provider's live model, or null without a provider. The count
// and the kick check read members() instead.
QAbstractListModel *RoomMembersPanelState::members() const
{
    WatchPartyProvider *provider = m_source.provider();
    return provider ? provider->membersList() : nullptr;
}

// Without a provider the text is " (0/6)"; with three members listed in a room for eight it is "
// (3/8)".
QString RoomMembersPanelState::countText() const
{
    WatchPartyProvider *provider = m_source.provider();
    const qsizetype count = provider ? provider->members().size() : 0;
    // One branch of the conditional is a temporary, so the whole expression yields one, and
    // binding it to a const reference keeps it alive until the method returns. The size is taken
    // from the provider's current room, not from m_source.room(); until the provider has a room,
    // kDefaultMaxMembers stands in.
    const std::optional<WatchPartyRoom> &room = provider ? provider->currentRoom() : std::optional<WatchPartyRoom>();
    const int max = room ? room->maxMembers : kDefaultMaxMembers;
    return QStringLiteral(" (%1/%2)").arg(count).arg(max);
}

// The id travels as a double because that is the number type of QML's JavaScript; whole numbers
// are exact in it up to 2^53. -1 means that there is no provider or no signed-in user.
double RoomMembersPanelState::currentUserIdValue() const
{
    WatchPartyProvider *provider = m_source.provider();
    return provider && provider->currentUserId() ? double(*provider->currentUserId()) : -1.0;
}

// Asked of the source at each call, so canKick() and kick() follow a hand-over of the room even
// before a changed() has refreshed the view.
bool RoomMembersPanelState::kickAllowed() const
{
    return m_source.isHost();
}

// Decides both whether a row may offer the kick and, through kick(), whether a confirmed one still
// goes ahead, so a rule added here holds for both.
bool RoomMembersPanelState::canKick(double userId, bool isCreator) const
{
    WatchPartyProvider *provider = m_source.provider();
    // The provider and its user id are tested first because the comparison below dereferences
    // both. The creator's row is refused even when the user counts as host.
    if (!provider || !provider->currentUserId() || isCreator || !kickAllowed())
        return false;
    // The id comes back from QML as a double and is compared as an integer, the type the provider
    // uses.
    return qint64(userId) != *provider->currentUserId();
}

// Uses the same four names as statusColor(). A status added to one and not the other would show a
// translated text in grey, or a raw name in colour.
QString RoomMembersPanelState::statusText(const QString &status)
{
    if (status == QLatin1String("watching"))
        return QStringLiteral("در حال تماشا");
    if (status == QLatin1String("paused"))
        return QStringLiteral("متوقف");
    if (status == QLatin1String("buffering"))
        return QStringLiteral("در حال بارگذاری");
    if (status == QLatin1String("disconnected"))
        return QStringLiteral("قطع ارتباط");
    return status;
}

QColor RoomMembersPanelState::statusColor(const QString &status)
{
    if (status == QLatin1String("watching"))
        return QColor(0x34, 0xD0, 0x58);
    if (status == QLatin1String("paused"))
        return QColor(0xF5, 0x9E, 0x0B);
    if (status == QLatin1String("buffering"))
        return QColor(0xFF, 0x98, 0x00);
    if (status == QLatin1String("disconnected"))
        return QColor(0xFF, 0x45, 0x3A);
    return QColor(0x66, 0x66, 0x66);
}

// Put together by concatenation, so the name appears exactly as given, even when it contains
// percent signs.
QString RoomMembersPanelState::kickQuestion(const QString &username)
{
    return QStringLiteral("آیا از اخراج ") + username + QStringLiteral(" مطمئن هستید؟");
}

// Looks the member up by id in the provider's current list, puts the row through canKick(), then
// starts the removal.
bool RoomMembersPanelState::kick(double userId)
{
    // Judged on the room as it is now: the dialog may have stayed open over a hand-over, or the
    // member may have become the creator or left meanwhile.
    WatchPartyProvider *provider = m_source.provider();
    if (!provider)
        return false;
    const QList<WatchPartyMember> &rows = provider->members();
    // The row is searched afresh because the id is all the caller passes. Its isCreator flag then
    // comes from the provider's list and not from what the dialog knew when it opened.
    const auto it = std::find_if(rows.cbegin(), rows.cend(), [userId](const WatchPartyMember &m) { return m.userId == qint64(userId); });
    // The end check has to come first, since the second half reads the found row. An id that is no
    // longer listed is refused like one that may not be kicked.
    if (it == rows.cend() || !canKick(userId, it->isCreator))
        return false;
    // The removal is not awaited, so true means that it was started, not that the member is gone.
    // Neither the list reference nor the iterator is used after this point, so a list changed by
    // the call does no harm here.
    runDetached(m_source.provider()->kickUser(qint64(userId)));
    return true;
}
