#pragma once

#include "presentation/shell/screen_state.h"
#include "data/models/movie.h"
#include "features/title/domain/title_info.h"
#include "title_environment.h"
#include "title_rows_model.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <QCoroTask>

#include <optional>

class ClockTimer;

// The state of the title page (route "/movie"): the title shown (the route's record at once,
// replaced by the full details when they arrive), the saved flag with its ordered save
// requests, the cast and comment loads of the action card, the information tiles, the airing
// countdown and the related titles. The page's QML only lays these out.
//
// A record from the route is shown in the first frame; only an id (an app link, a shot) waits
// for the details behind the skeleton. A page without a usable title (no record, no id above
// 0) shows an error state and requests nothing.
class TitlePageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // Route settings (set before the component completes).
    Q_PROPERTY(QVariant movie READ routeMovie WRITE setRouteMovie NOTIFY routeChanged)
    Q_PROPERTY(QVariant movieId READ routeMovieId WRITE setRouteMovieId NOTIFY routeChanged)
    Q_PROPERTY(QVariant scrollToCommentId READ scrollToCommentId WRITE setScrollToCommentId NOTIFY routeChanged)
    Q_PROPERTY(QVariant highlightReplyId READ highlightReplyId WRITE setHighlightReplyId NOTIFY routeChanged)

    // The page.
    Q_PROPERTY(bool usable READ usable NOTIFY changed)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
    Q_PROPERTY(bool loadingDetails READ loadingDetails NOTIFY changed)
    Q_PROPERTY(bool awaitingInitialContent READ awaitingInitialContent NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(double scrollProgress READ scrollProgress NOTIFY scrollChanged)
    Q_PROPERTY(bool isSaved READ isSaved NOTIFY savedChanged)

    // The header.
    Q_PROPERTY(qint64 titleId READ titleId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString secondTitle READ secondTitle NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY changed)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY changed)
    Q_PROPERTY(QStringList genres READ genres NOTIFY changed)
    Q_PROPERTY(QStringList desktopFacts READ desktopFacts NOTIFY changed)
    Q_PROPERTY(QString yearText READ yearText NOTIFY changed)
    Q_PROPERTY(QString runtimeText READ runtimeText NOTIFY changed)
    Q_PROPERTY(QString desktopImdb READ desktopImdb NOTIFY changed)
    Q_PROPERTY(QString stackedImdb READ stackedImdb NOTIFY changed)
    Q_PROPERTY(bool isSeries READ isSeries NOTIFY changed)
    Q_PROPERTY(bool isAiring READ isAiring NOTIFY changed)

    // The action card's sections.
    Q_PROPERTY(TitleRowsModel *information READ information CONSTANT)
    Q_PROPERTY(TitleRowsModel *cast READ cast CONSTANT)
    Q_PROPERTY(bool castLoading READ castLoading NOTIFY castChanged)
    Q_PROPERTY(QString castError READ castError NOTIFY castChanged)
    Q_PROPERTY(bool commentsLoading READ commentsLoading NOTIFY commentsChanged)
    Q_PROPERTY(QString commentsError READ commentsError NOTIFY commentsChanged)
    Q_PROPERTY(int commentCount READ commentCount NOTIFY commentsChanged)

    // The airing countdown.
    Q_PROPERTY(bool countdownVisible READ countdownVisible NOTIFY countdownChanged)
    Q_PROPERTY(QString countdownDays READ countdownDays NOTIFY countdownChanged)
    Q_PROPERTY(QString countdownHours READ countdownHours NOTIFY countdownChanged)
    Q_PROPERTY(QString countdownMinutes READ countdownMinutes NOTIFY countdownChanged)
    Q_PROPERTY(QString countdownSeconds READ countdownSeconds NOTIFY countdownChanged)

    // The related titles.
    Q_PROPERTY(TitleRowsModel *related READ related CONSTANT)

public:
    static inline const QString kSignInText = QStringLiteral("برای ذخیره ابتدا وارد حساب خود شوید");
    static inline const QString kSavedText = QStringLiteral("در ذخیره‌شده‌ها ثبت شد");
    static inline const QString kRemovedText = QStringLiteral("از ذخیره‌شده‌ها حذف شد");
    static inline const QString kSaveFailedText = QStringLiteral("خطا در ذخیره — دوباره تلاش کنید");
    static constexpr double kScrollFull = 280.0;
    static constexpr qint64 kTickMs = 1000;

    explicit TitlePageState(QObject *parent = nullptr);
    ~TitlePageState() override;

    // The services the page runs on (its comments section shares them).
    [[nodiscard]] const TitleEnvironment &environment() const { return m_env; }

    [[nodiscard]] QVariant routeMovie() const;
    void setRouteMovie(const QVariant &value);
    [[nodiscard]] QVariant routeMovieId() const { return m_routeId ? QVariant(*m_routeId) : QVariant(); }
    void setRouteMovieId(const QVariant &value);
    [[nodiscard]] QVariant scrollToCommentId() const { return m_scrollCommentId ? QVariant(*m_scrollCommentId) : QVariant(); }
    void setScrollToCommentId(const QVariant &value);
    [[nodiscard]] QVariant highlightReplyId() const { return m_highlightReplyId ? QVariant(*m_highlightReplyId) : QVariant(); }
    void setHighlightReplyId(const QVariant &value);

    // Starts the loads once (QML: when the component is complete).

    [[nodiscard]] const Movie &current() const { return m_movie; }
    [[nodiscard]] bool usable() const { return m_hasRecord || (m_routeId && *m_routeId > 0); }
    [[nodiscard]] bool hasRecord() const { return m_hasRecord; }
    [[nodiscard]] bool loadingDetails() const { return m_loadingDetails; }
    [[nodiscard]] bool awaitingInitialContent() const { return m_awaitingInitialContent; }
    [[nodiscard]] bool loading() const { return m_loadingDetails || m_awaitingInitialContent; }
    [[nodiscard]] double scrollProgress() const;
    [[nodiscard]] double scrollOffset() const { return m_scrollOffset; }
    [[nodiscard]] bool isSaved() const { return m_isSaved; }

    [[nodiscard]] qint64 titleId() const { return m_movie.id; }
    [[nodiscard]] QString title() const { return m_movie.title; }
    [[nodiscard]] QString secondTitle() const { return TitleInfo::secondTitleOf(m_movie); }
    [[nodiscard]] QString summary() const { return TitleInfo::summaryOf(m_movie); }
    [[nodiscard]] QString posterUrl() const { return m_movie.posterUrl; }
    [[nodiscard]] QString backdropUrl() const { return TitleInfo::backdropSourceOf(m_movie); }
    [[nodiscard]] QStringList genres() const { return TitleInfo::genreChipsOf(m_movie); }
    [[nodiscard]] QStringList desktopFacts() const { return TitleInfo::desktopFactsOf(m_movie); }
    [[nodiscard]] QString yearText() const;
    [[nodiscard]] QString runtimeText() const { return m_movie.formattedRuntime(); }
    [[nodiscard]] QString desktopImdb() const { return TitleInfo::desktopImdbOf(m_movie); }
    [[nodiscard]] QString stackedImdb() const { return TitleInfo::stackedImdbOf(m_movie); }
    [[nodiscard]] bool isSeries() const { return m_movie.isSeries; }
    [[nodiscard]] bool isAiring() const { return m_movie.isAiring; }

    [[nodiscard]] TitleRowsModel *information() { return &m_information; }
    [[nodiscard]] TitleRowsModel *cast() { return &m_cast; }
    [[nodiscard]] TitleRowsModel *related() { return &m_related; }
    [[nodiscard]] const QList<TitleInfo::CastMember> &castMembers() const { return m_castMembers; }
    [[nodiscard]] const QList<qint64> &castIds() const { return m_castIds; }
    [[nodiscard]] const QList<Movie> &relatedTitles() const { return m_relatedTitles; }
    [[nodiscard]] bool castLoading() const { return m_castLoading; }
    [[nodiscard]] QString castError() const { return m_castError; }
    [[nodiscard]] bool commentsLoading() const { return m_commentsLoading; }
    [[nodiscard]] QString commentsError() const { return m_commentsError; }
    [[nodiscard]] int commentCount() const { return int(m_comments.size()); }
    [[nodiscard]] const QList<QJsonObject> &comments() const { return m_comments; }

    [[nodiscard]] bool countdownVisible() const { return m_airingTarget.has_value() && m_movie.isSeries && m_movie.isAiring; }
    [[nodiscard]] QString countdownDays() const { return m_units.days; }
    [[nodiscard]] QString countdownHours() const { return m_units.hours; }
    [[nodiscard]] QString countdownMinutes() const { return m_units.minutes; }
    [[nodiscard]] QString countdownSeconds() const { return m_units.seconds; }
    // Milliseconds left until the next airing (0 once it is reached); nothing without one.
    [[nodiscard]] std::optional<qint64> countdownRemainingMs() const;

    // ---- what the page's controls call ----
    Q_INVOKABLE void setScrollOffset(double pixels);
    Q_INVOKABLE void toggleSave();
    Q_INVOKABLE void back();
    Q_INVOKABLE void openWatch();
    Q_INVOKABLE void openDownload();
    Q_INVOKABLE void openEpisodes();
    Q_INVOKABLE void openActor(int index);
    Q_INVOKABLE void openGenre(const QString &genre);
    Q_INVOKABLE void openRelated(int index);
    Q_INVOKABLE void reloadCast();
    Q_INVOKABLE void reloadComments();
    // The record the link picker is opened with.
    Q_INVOKABLE QVariant movieValue() const { return QVariant::fromValue(m_movie); }

    // ---- the loads (also driven by tests) ----
    QCoro::Task<> loadFullDetails();
    QCoro::Task<> loadSavedState();
    QCoro::Task<> loadCast();
    QCoro::Task<> loadComments();
    // The related titles against the home rows of the moment.
    void refreshRelated();
    // One countdown tick: recomputed from the target instant, so a sleeping computer does not
    // leave it behind.
    void tick();

Q_SIGNALS:
    void routeChanged();
    void changed();
    void scrollChanged();
    void savedChanged();
    void castChanged();
    void commentsChanged();
    void countdownChanged();
    // The full details replaced the route's record (or failed: `ok` false).
    void detailsFinished(bool ok);
    // Both first loads of the action card ended (once).
    void initialContentReady();
    // The link picker should open for the page's title.
    void linkPickerRequested(bool download);
    // Every queued save request has ended (tests).
    void savesSettled();

protected:
    void componentComplete() override;
    void started() override;

private:
    void setMovie(const Movie &movie);
    void rebuildDerived();
    void updateCountdown(bool scheduleChanged);
    void maybeFireInitialLoadComplete();
    QCoro::Task<> runSaveQueue();
    void showInfo(const QString &text);

    TitleEnvironment m_env;

    Movie m_movie;
    bool m_hasRecord = false;
    std::optional<qint64> m_routeId;
    std::optional<qint64> m_scrollCommentId;
    std::optional<qint64> m_highlightReplyId;

    bool m_loadingDetails = true;
    bool m_awaitingInitialContent = true;
    bool m_initialLoadFired = false;
    double m_scrollOffset = 0;

    bool m_isSaved = false;
    // Each tap's request, in tap order: true adds, false removes.
    QList<bool> m_saveQueue;
    bool m_saveRunning = false;

    TitleRowsModel m_information;
    TitleRowsModel m_cast;
    TitleRowsModel m_related;
    QList<TitleInfo::CastMember> m_castMembers;
    QList<qint64> m_castIds;
    QList<Movie> m_relatedTitles;
    bool m_castLoading = true;
    QString m_castError;
    bool m_commentsLoading = true;
    QString m_commentsError;
    QList<QJsonObject> m_comments;

    std::optional<QDateTime> m_airingTarget;
    QString m_scheduleKey;
    struct Units
    {
        QString days, hours, minutes, seconds;
    } m_units;
    ClockTimer *m_ticker = nullptr;
};
