#pragma once

#include "data/api/server_config.h"
#include "features/watch_party/domain/local_rooms_store.h"
#include "foundation/list_model.h"
#include "presentation/kit/snack_bar.h"
#include "presentation/shell/screen_state.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <optional>

class AppToast;
class Clock;
class ClockTimer;
class NavigationProvider;

class UserSession;
class WatchPartyProvider;

// One card of the lobby's rooms section.
struct LobbyRoomRow
{
    QString roomId;
    QString title;
    QString poster;
    QString badge;
    // The watcher count once polled, else what kind of title the room plays.
    QString line;
    // The line is a member count.
    bool counted = false;
    // The minimised room.
    bool current = false;

    friend bool operator==(const LobbyRoomRow &, const LobbyRoomRow &) = default;
};

// The cards of the rooms section, minimised room first. The list follows the lobby's state
// card by card: a count that moves changes its card in place, a closed room takes its card out,
// so the cards that stay keep their posters; only a new order makes the list anew.
class LobbyRoomsModel : public ListModel<LobbyRoomRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by NivraTogetherScreenState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RoomIdRole = Qt::UserRole + 1, TitleRole, PosterRole, BadgeRole, LineRole, CountedRole, CurrentRole };
    using ListModel::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    void setRooms(const QList<LobbyRoomRow> &rooms);
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}
};

// Tab 1, the way into rooms: the lobby with this device's open rooms (the minimised room and
// the tracked ones) and their member counts, re-entry, closing one or all, joining from a link
// or a code, and, while the user is inside a room, the room player in the lobby's place.
//
// The tab stays alive across tab switches. Member counts are polled every 5 s, only while tab 1
// is selected and the user is not inside a room; a pass runs alone and stops when its
// generation is superseded. Rooms idle for more than 12 hours are closed for everybody when the
// list loads.
class NivraTogetherScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // "skeleton", "player", "loading" or "lobby": what the tab shows.
    Q_PROPERTY(QString page READ page NOTIFY viewChanged)
    Q_PROPERTY(bool keepAlive READ keepAlive NOTIFY viewChanged)
    // "player_" + the room id while the room player shows.
    Q_PROPERTY(QString playerKey READ playerKey NOTIFY viewChanged)
    Q_PROPERTY(QString roomTitle READ roomTitle NOTIFY viewChanged)
    Q_PROPERTY(QString roomCode READ roomCode NOTIFY viewChanged)
    Q_PROPERTY(QString roomLink READ roomLink NOTIFY viewChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY viewChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY viewChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY viewChanged)
    // The cards of the rooms section, minimised room first.
    Q_PROPERTY(LobbyRoomsModel *rooms READ rooms CONSTANT)
    Q_PROPERTY(QString closeAllText READ closeAllText NOTIFY viewChanged)
    Q_PROPERTY(bool joining READ joining NOTIFY viewChanged)
    // "" (none), "one" or "all": the confirmation shown.
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(SnackBarState *snack READ snack CONSTANT)

public:
    static constexpr int kLobbyTab = 1;
    static constexpr int kProfileTab = 3;
    static constexpr qint64 kSkeletonMs = 750;
    static constexpr qint64 kPollMs = 5000;

    explicit NivraTogetherScreenState(QObject *parent = nullptr);
    // Tests hand in their context and a clock.
    explicit NivraTogetherScreenState(ScreenContext context, Clock *clock = nullptr, QObject *parent = nullptr);
    ~NivraTogetherScreenState() override;

    // The first lobby of the process shows its skeleton; a test says whether the process has
    // greeted one already, so that no test's outcome hangs on which ran before it.
    static void resetInitialSkeletonForTests(bool alreadyShown = false);

    [[nodiscard]] QString page() const;
    [[nodiscard]] bool keepAlive() const;
    [[nodiscard]] QString playerKey() const;
    [[nodiscard]] QString roomTitle() const;
    [[nodiscard]] QString roomCode() const;
    [[nodiscard]] QString roomLink() const;
    [[nodiscard]] bool signedIn() const { return userId().has_value(); }
    [[nodiscard]] QString avatarUrl() const;
    [[nodiscard]] QString avatarLetter() const;
    [[nodiscard]] LobbyRoomsModel *rooms() const { return m_rooms; }
    [[nodiscard]] int closeAllCount() const;
    [[nodiscard]] QString closeAllText() const;
    [[nodiscard]] bool joining() const { return m_joining; }
    [[nodiscard]] QString dialog() const { return m_dialog; }
    [[nodiscard]] SnackBarState *snack() const { return m_snack; }
    [[nodiscard]] QList<LocalRoomRecord> localRooms() const { return m_localRooms; }
    [[nodiscard]] QHash<QString, int> watchCounts() const { return m_watchCounts; }
    [[nodiscard]] bool polling() const { return m_isPolling; }

    // ---- actions ----
    Q_INVOKABLE void openProfile();
    // The join sheet's button or Enter.
    Q_INVOKABLE void joinFromSheet(const QString &text);
    // "ادامه روم" of a card.
    Q_INVOKABLE void continueRoom(const QString &roomId);
    // The close button of a card; the confirmation answers.
    Q_INVOKABLE void askClose(const QString &roomId);
    Q_INVOKABLE void askCloseAll();
    Q_INVOKABLE void answerDialog(bool confirmed);
    // Leaving the current room without its player (the player has its own controls).
    Q_INVOKABLE void minimizeRoom();
    Q_INVOKABLE void leaveRoom();
    Q_INVOKABLE void copyRoomLink();

    QCoro::Task<> pollWatchCounts();
    QCoro::Task<> continueRoomById(QString roomId);
    QCoro::Task<> closeAllRooms();
    QCoro::Task<> joinRoomFromText(QString text);

Q_SIGNALS:
    void viewChanged();
    void dialogChanged();
    // The join succeeded: the sheet closes.
    void joinSheetCloseRequested();
    // A poll pass, a close of all rooms or a load of the list has ended (tests wait on it).
    void pollFinished();
    void closeAllFinished();
    void roomsLoaded();

private:
    void attach();
    void started() override;
    void afterFirstFrame();
    void onNavChanged();
    void onProviderChanged();
    void loadLocalRooms(qint64 user);
    void startPolling();
    void removeLocal(const QString &roomId);
    [[nodiscard]] bool tabSelected() const;
    [[nodiscard]] std::optional<qint64> userId() const;
    [[nodiscard]] Clock *clock() const;
    [[nodiscard]] AppToast *toast() const;
    [[nodiscard]] LocalRoomsStore *store() const;
    [[nodiscard]] QStringList pollIds() const;
    // The cards as the lobby's state now gives them; syncRooms() hands them to the model.
    [[nodiscard]] QList<LobbyRoomRow> roomRows() const;
    void syncRooms();
    // Posters may come as paths of the server; the image loader takes only web addresses.
    [[nodiscard]] QString posterUrl(const QString &path) const;

    QPointer<WatchPartyProvider> m_party;
    QPointer<NavigationProvider> m_nav;
    QPointer<UserSession> m_session;
    QPointer<Clock> m_clock;
    ServerConfig m_server;
    SnackBarState *m_snack;
    LobbyRoomsModel *m_rooms;
    ClockTimer *m_skeletonTimer = nullptr;
    ClockTimer *m_pollTimer = nullptr;

    bool m_showInitialSkeleton = false;
    bool m_joining = false;
    bool m_isPolling = false;
    bool m_wasInRoom = false;
    quint64 m_pollGeneration = 0;
    QList<LocalRoomRecord> m_localRooms;
    QHash<QString, int> m_watchCounts;
    QString m_dialog;
    QString m_dialogRoom;
    bool m_dialogCurrent = false;
};
