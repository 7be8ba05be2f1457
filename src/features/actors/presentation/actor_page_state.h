#pragma once

#include "presentation/shell/screen_state.h"
#include "actor_environment.h"

#include "data/models/movie.h"
#include "foundation/list_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

#include <QCoroTask>

// The titles of the actor page, in server order.
class ActorTitlesModel : public ListModel<Movie>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ActorPageState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles { TitleRole = Qt::UserRole + 1, PosterRole, MovieIdRole };
    using ListModel<Movie>::ListModel;
    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    void setTitles(QList<Movie> titles);

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}
};

// The sections' layout rules for the QML (singleton `ActorLayout`).
class ActorLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static int gridColumns(double windowWidth);
    Q_INVOKABLE static double gridTileHeight(double windowWidth);
    Q_INVOKABLE static double heartScale(double v);
};

// The state of the actor page (route "/actor"): the person's record and titles, shown from the
// screen cache at once and refreshed behind it, the portrait look-up when the catalogue has no
// portrait (once per page), the scroll offset the app bar and portrait follow, and the heart.
//
// Heart taps go to the server one request at a time; while one runs, further taps only move
// the wish, and when it ends the next request goes out only if the wish still differs from what
// the server confirmed. A refused request puts the heart back to the server's confirmed state.
class ActorPageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariant actorId READ actorIdValue WRITE setActorId NOTIFY routeChanged)
    Q_PROPERTY(qint64 targetId READ targetId NOTIFY routeChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString nameEn READ nameEn NOTIFY changed)
    Q_PROPERTY(QString bio READ bio NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY changed)
    Q_PROPERTY(QVariantList statColumns READ statColumns NOTIFY changed)
    Q_PROPERTY(ActorTitlesModel *titles READ titles CONSTANT)
    Q_PROPERTY(QString titleCountText READ titleCountText NOTIFY changed)

    Q_PROPERTY(bool favourite READ favourite NOTIFY favouriteChanged)
    Q_PROPERTY(bool favouritePending READ favouritePending NOTIFY favouriteChanged)

    Q_PROPERTY(double lastOffset READ lastOffset NOTIFY offsetChanged)
    Q_PROPERTY(double appBarOpacity READ appBarOpacity NOTIFY offsetChanged)
    Q_PROPERTY(double avatarScale READ avatarScale NOTIFY offsetChanged)

public:
    static inline const QString kInvalidId = QStringLiteral("شناسه بازیگر نامعتبر است");
    static inline const QString kSignInText = QStringLiteral("برای افزودن به علاقه‌مندی‌ها وارد شوید");
    static inline const QString kFavouriteAction = QStringLiteral("افزودن به علاقه‌مندی‌ها");

    explicit ActorPageState(QObject *parent = nullptr);
    ~ActorPageState() override;

    [[nodiscard]] QVariant actorIdValue() const { return m_actorId; }
    void setActorId(const QVariant &value);
    // The id the page shows: the route's integer, or its text parsed; 0 when unusable.
    [[nodiscard]] qint64 targetId() const;

    // Looks up the cache and loads (QML: when the component is complete).

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool hasRecord() const { return m_hasRecord; }
    [[nodiscard]] const QVariantMap &record() const { return m_record; }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString nameEn() const;
    [[nodiscard]] QString bio() const;
    [[nodiscard]] QString avatarUrl() const;
    [[nodiscard]] QString backdropUrl() const;
    [[nodiscard]] QVariantList statColumns() const;
    // The works value the facts card formats: `worksCount`, `works_count`, else the titles' count.
    [[nodiscard]] QVariant worksValue() const;
    [[nodiscard]] ActorTitlesModel *titles() { return &m_titles; }
    [[nodiscard]] QString titleCountText() const;

    [[nodiscard]] bool favourite() const { return m_favourite; }
    [[nodiscard]] bool favouritePending() const { return m_favouritePending; }
    [[nodiscard]] double lastOffset() const { return m_lastOffset; }
    [[nodiscard]] double appBarOpacity() const;
    [[nodiscard]] double avatarScale() const;

    Q_INVOKABLE void setScrollOffset(double pixels);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleFavourite();
    Q_INVOKABLE void openMovie(int index);
    Q_INVOKABLE void back();

    static QString cacheKey(qint64 id) { return QStringLiteral("actor_") + QString::number(id); }
    static QString moviesCacheKey(qint64 id) { return QStringLiteral("actor_movies_") + QString::number(id); }

    QCoro::Task<> loadActor();

Q_SIGNALS:
    void routeChanged();
    void changed();
    void favouriteChanged();
    void offsetChanged();
    // A load ended (tests): `ok` false when it failed.
    void loadFinished(bool ok);
    // The portrait look-up answered (tests).
    void portraitSettled();
    // No favourite request is running or waiting (tests).
    void favouritesSettled();

protected:
    void componentComplete() override;
    void started() override;

private:
    void applyActorData(const QVariantMap &record, const QList<Movie> &titles);
    QCoro::Task<> maybeResolvePortrait();
    QCoro::Task<> runFavouriteQueue();
    QString absolute(const QString &path) const;

    ActorEnvironment m_env;
    QVariant m_actorId;

    QVariantMap m_record;
    bool m_hasRecord = false;
    ActorTitlesModel m_titles;
    bool m_loading = true;
    QString m_error;

    bool m_favourite = false;
    // What the server last confirmed (the record's flag, then each accepted request).
    bool m_confirmed = false;
    bool m_favouritePending = true;
    bool m_favouriteRunning = false;

    bool m_portraitTried = false;
    double m_lastOffset = 0;
};
