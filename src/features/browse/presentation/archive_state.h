#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "features/browse/domain/browse_titles_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

class ApiService;
class NavigationProvider;
class ScreenCache;

// The archive screen "/archive": the server's continue-watching list as a grid, shown at once
// from the screen cache and refreshed behind it. A failed reload keeps what is shown.
class ArchiveState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // "loading", "error", "empty" or "grid".
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // Shown only when neither loading nor failed.
    Q_PROPERTY(bool showCount READ showCount NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *titles READ titlesModel CONSTANT)

public:
    static inline const QString kCacheKey = QStringLiteral("archive");

    explicit ArchiveState(QObject *parent = nullptr);
    explicit ArchiveState(ScreenContext context, QObject *parent = nullptr);

    [[nodiscard]] QString viewMode() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool showCount() const { return !m_loading && m_error.isEmpty(); }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] const QList<Movie> &items() const { return m_items; }
    [[nodiscard]] QAbstractItemModel *titlesModel() const { return m_model; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void openTitle(int index);
    Q_INVOKABLE void back();

    QCoro::Task<> loadData();

Q_SIGNALS:
    void changed();

protected:
    // Reads the cache and starts the first load.
    void started() override;

private:
    void attach();
    void publish();

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ScreenCache *m_cache = nullptr;
    ServerConfig m_server = ServerConfig::fromEnvironment();
    BrowseTitlesModel *m_model = new BrowseTitlesModel(this);

    QList<Movie> m_items;
    bool m_loading = true;
    QString m_error;
};
