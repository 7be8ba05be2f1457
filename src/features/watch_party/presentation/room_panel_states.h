#pragma once

#include "features/watch_party/domain/watch_party_records.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class WatchPartyProvider;

// What the side panels read of the room player that owns them, asked afresh at every read; the
// owner also tells each panel when its rows may have changed (the panels' changed()).
struct RoomPanelSource
{
    std::function<WatchPartyProvider *()> provider;
    // The room as the player sees it (the provider's, else the one the view was opened with).
    std::function<std::optional<WatchPartyRoom>()> room;
    // The signed-in user is the room's host now.
    std::function<bool()> isHost;
};

// The room player's chat panel (ChatPanel.qml): the provider's chat rows, whose sender is the
// host, sending the typed text and the fixed emoji table with its insertion rule. The typed text
// lives in the panel's field, which stays in the room player's stack while the panel is closed.
class RoomChatPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The room player's state owns its chat panel")

    Q_PROPERTY(QAbstractListModel *messages READ messages NOTIFY changed)
    // The host's user id (the room's creator, read afresh: a hand-over moves the badge), -1 without a room.
    Q_PROPERTY(double hostUserId READ hostUserIdValue NOTIFY changed)
    Q_PROPERTY(bool showEmojis READ showEmojis WRITE setShowEmojis NOTIFY showEmojisChanged)
    // Four groups of emoji, each a list of cells in order, repeats included.
    Q_PROPERTY(QVariantList emojiGroups READ emojiGroupsValue CONSTANT)

public:
    RoomChatPanelState(RoomPanelSource source, QObject *parent);

    [[nodiscard]] QAbstractListModel *messages() const;
    [[nodiscard]] std::optional<qint64> hostUserId() const;
    [[nodiscard]] double hostUserIdValue() const { return double(hostUserId().value_or(-1)); }
    [[nodiscard]] bool showEmojis() const { return m_showEmojis; }
    void setShowEmojis(bool show);
    [[nodiscard]] static const QList<QStringList> &emojiGroups();
    [[nodiscard]] static QVariantList emojiGroupsValue();

    // The field's text after a tap on `emoji`: one space between it and what was typed unless
    // the text is empty or already ends with a space. Neither part is altered otherwise.
    Q_INVOKABLE static QString withEmoji(const QString &text, const QString &emoji);
    // Sends the typed text, trimmed, without waiting; false (nothing sent) when only spaces
    // were typed, and the field keeps them.
    Q_INVOKABLE bool send(const QString &text);
    Q_INVOKABLE void toggleEmojis() { setShowEmojis(!m_showEmojis); }

Q_SIGNALS:
    void changed();
    void showEmojisChanged();

private:
    RoomPanelSource m_source;
    bool m_showEmojis = false;
};

// The room player's members panel (MembersPanel.qml): the provider's members with their
// statuses, the count, the own row and the removal of a member by the host.
class RoomMembersPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The room player's state owns its members panel")

    Q_PROPERTY(QAbstractListModel *members READ members NOTIFY changed)
    // " (3/6)": every listed member, the disconnected included, over the room's size.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(double currentUserId READ currentUserIdValue NOTIFY changed)
    // The signed-in user is the room's host now (judged afresh at each change).
    Q_PROPERTY(bool kickAllowed READ kickAllowed NOTIFY changed)

public:
    static constexpr int kDefaultMaxMembers = 6;

    RoomMembersPanelState(RoomPanelSource source, QObject *parent);

    [[nodiscard]] QAbstractListModel *members() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] double currentUserIdValue() const;
    [[nodiscard]] bool kickAllowed() const;

    // The kick button of a row: only for the host, never on the own row or the creator's.
    Q_INVOKABLE bool canKick(double userId, bool isCreator) const;
    // The status as the row shows it, and its colour (the exact, case-sensitive names; any
    // other text is shown as it is, in grey).
    Q_INVOKABLE static QString statusText(const QString &status);
    Q_INVOKABLE static QColor statusColor(const QString &status);
    Q_INVOKABLE static QString kickQuestion(const QString &username);
    // The confirmed removal; refused unless the member is listed and may be kicked now. A
    // failure reaches the user as the provider's error toast.
    Q_INVOKABLE bool kick(double userId);

Q_SIGNALS:
    void changed();

private:
    RoomPanelSource m_source;
};
