#pragma once

#include "presentation/shell/screen_state.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class NavigationProvider;
class ScreenCache;

// What the social lists (notifications, own comments, follow requests, advertisement slides)
// share: one list of the server's maps that comes whole with each answer, whether a load is
// running, the error shown instead of the rows, and the two ways such a list loads.
//
// A fresh list (follow requests, slides) is asked for at every opening and pull; its skeleton
// shows meanwhile, and a failure shows its error over whatever was held. A cache-first list
// (notifications, own comments) starts from the last list of the signed-in user and refreshes
// behind it; a failure behind a shown list says nothing.
//
// Loads overlap (a pull during a reload, a reload after a tap); only the newest applies its
// answer. The subclass turns the maps into the rows of its model in itemsReplaced().
class SocialListState : public ScreenState
{
    Q_OBJECT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    ~SocialListState() override;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] int count() const { return int(m_items.size()); }

    Q_INVOKABLE void back();

Q_SIGNALS:
    void changed();
    // A load has ended (applied, dropped as stale, or failed).
    void loadFinished();

protected:
    // The request of one list, for the signed-in user.
    using Request = std::function<QCoro::Task<QList<QJsonObject>>(ApiService &api, qint64 userId)>;
    // A second chance after a failed request (given the failure's text): the list got some other
    // way, not cached, or none.
    using Rescue = std::function<QCoro::Task<std::optional<QList<QJsonObject>>>(qint64 userId, QString failure)>;

    // `cachePrefix` names a cache-first list's entries (the user id follows); empty for a fresh one.
    explicit SocialListState(QString cachePrefix, QObject *parent = nullptr);

    [[nodiscard]] const QList<QJsonObject> &items() const { return m_items; }
    // Takes one map out without telling the model: the subclass takes its row out itself.
    void takeItem(int index) { m_items.removeAt(index); }
    // The list was replaced as a whole: the model follows.
    virtual void itemsReplaced() = 0;

    // A fresh list: the skeleton, then the answer or the error.
    QCoro::Task<> loadFresh(Request request);
    // A cache-first list: the user's last list at once, when there is one with rows.
    void showCached();
    // A cache-first list's refresh: the skeleton only while nothing is shown, the answer cached
    // for this user, a failure shown only when there is nothing else to show. `signedOut` is the
    // error without a signed-in user.
    QCoro::Task<> loadCacheFirst(Request request, QString signedOut, Rescue rescue = {});

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ScreenCache *m_cache = nullptr;

private:
    [[nodiscard]] QString cacheKey() const;
    void setItems(QList<QJsonObject> items);

    const QString m_cachePrefix;
    QList<QJsonObject> m_items;
    bool m_loading = true;
    std::optional<QString> m_error;
    LoadGeneration m_loads;
};
