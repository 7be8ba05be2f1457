#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "features/browse/domain/browse_titles_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>

#include <QCoroTask>

class ApiService;
class UserSession;
class NavigationProvider;
class ScreenCache;

// The saved titles screen "/favorites": the saved films and series in three tabs. Removing a
// title hides its card at once and offers an undo in the toast; the server's answer to the
// removal or the undo decides whether the card finally stays hidden.
class FavoritesState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    // The three tab labels with their counts.
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY changed)
    // "loading", "error", "empty" or "grid".
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *titles READ titlesModel CONSTANT)

public:
    static constexpr qint64 kUndoMs = 4000;

    explicit FavoritesState(QObject *parent = nullptr);
    explicit FavoritesState(ScreenContext context, QObject *parent = nullptr);


    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);
    [[nodiscard]] QStringList tabLabels() const;
    [[nodiscard]] QString viewMode() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString countText() const;
    // Visible titles of a tab (0 all, 1 films, 2 series).
    [[nodiscard]] int count(int tab) const;
    [[nodiscard]] QList<Movie> filtered() const;
    [[nodiscard]] const QList<Movie> &titles() const { return m_titles; }
    [[nodiscard]] QSet<qint64> removedIds() const { return m_removed; }
    [[nodiscard]] QAbstractItemModel *titlesModel() const { return m_model; }
    [[nodiscard]] BrowseTitlesModel *model() const { return m_model; }

    Q_INVOKABLE void reload();
    // Removes the card at `index` of the shown grid.
    Q_INVOKABLE void removeAt(int index);
    Q_INVOKABLE void openMovie(int index);
    Q_INVOKABLE void back();

    QCoro::Task<> loadFavorites();
    void remove(Movie title);

    // Called back by the removal and its undo (also after the screen has closed: then nothing).
    void restoreAfterRefusal(qint64 id, const QString &message);
    void hideAfterRefusedUndo(qint64 id, const QString &message);
    void undoRemoval(qint64 id);

Q_SIGNALS:
    void changed();

protected:
    // Shows the cached list and loads the server's.
    void started() override;

private:
    void attach();
    void publish();

    QPointer<ApiService> m_api;
    QPointer<UserSession> m_auth;
    QPointer<NavigationProvider> m_nav;
    ScreenCache *m_cache = nullptr;
    ServerConfig m_server = ServerConfig::fromEnvironment();
    BrowseTitlesModel *m_model = new BrowseTitlesModel(this);

    int m_tab = 0;
    QSet<qint64> m_removed;
    QList<Movie> m_titles;
    bool m_loading = true;
    QString m_error;
};
