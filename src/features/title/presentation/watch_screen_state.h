#pragma once

#include "presentation/shell/screen_state.h"
#include "data/models/movie.h"
#include "features/title/domain/watch_seasons.h"
#include "title_environment.h"
#include "title_rows_model.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringList>
#include <QVariant>

#include <QCoroTask>

#include <optional>

// The watch page (route "/watch"): a series' seasons with the episodes of the chosen one, each
// opening the link picker, and the season download-all; or a single title's card with its
// watch and download buttons. A series shown before in this process appears at once from the
// episodes cache and refreshes behind it.
//
// Opened with a title record (the title page) the page draws at once; opened with only an id
// (an app link, a tool) it first loads the title's details behind the skeleton, and only then
// knows whether it shows seasons or a single title's card.
class WatchScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariant movie READ movieValue WRITE setMovieValue NOTIFY changed)
    Q_PROPERTY(QVariant movieId READ movieIdValue WRITE setMovieIdValue NOTIFY changed)
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY changed)
    Q_PROPERTY(bool isSeries READ isSeries NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY changed)
    Q_PROPERTY(QString wideUrl READ wideUrl NOTIFY changed)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY changed)
    Q_PROPERTY(QString episodeImage READ episodeImage NOTIFY changed)
    Q_PROPERTY(QString episodeFallback READ episodeFallback NOTIFY changed)
    Q_PROPERTY(QString detailText READ detailText NOTIFY changed)
    Q_PROPERTY(QString imdbText READ imdbText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The title itself is not known yet (its details are loading or failed): neither the seasons
    // nor the single title's card can be drawn.
    Q_PROPERTY(bool titlePending READ titlePending NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QStringList seasonLabels READ seasonLabels NOTIFY changed)
    Q_PROPERTY(int selectedSeason READ selectedSeason NOTIFY changed)
    Q_PROPERTY(TitleRowsModel *episodes READ episodes CONSTANT)
    Q_PROPERTY(bool downloadingAll READ downloadingAll NOTIFY changed)
    Q_PROPERTY(QString seasonNumberText READ seasonNumberText NOTIFY changed)
    // The season download sheet.
    Q_PROPERTY(QStringList sheetCategories READ sheetCategories NOTIFY sheetChanged)
    Q_PROPERTY(int sheetCategory READ sheetCategory NOTIFY sheetChanged)
    Q_PROPERTY(QVariantList sheetQualities READ sheetQualities NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetQuality READ sheetQuality NOTIFY sheetChanged)
    // "فصل ۲": the season the sheet was collected for.
    Q_PROPERTY(QString sheetSeasonTitle READ sheetSeasonTitle NOTIFY sheetChanged)

public:
    static inline const QString kNoSeasonLinksText = QStringLiteral("لینک دانلودی برای قسمت‌های این فصل موجود نیست");
    static inline const QString kAlreadyPresentText = QStringLiteral("قسمت‌های این فصل در حال دانلود یا دانلود شده‌اند");
    static inline const QString kUnavailableText = QStringLiteral("این عنوان در دسترس نیست");
    static inline const QString kNoVersionLinksText = QStringLiteral("لینکی با این نسخه برای قسمت‌های این فصل پیدا نشد");

    explicit WatchScreenState(QObject *parent = nullptr);

    void componentComplete() override;

    [[nodiscard]] QVariant movieValue() const { return QVariant::fromValue(m_movie); }
    void setMovieValue(const QVariant &value);
    [[nodiscard]] QVariant movieIdValue() const { return m_routeId ? QVariant(*m_routeId) : QVariant(); }
    void setMovieIdValue(const QVariant &value);
    [[nodiscard]] QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *item);
    [[nodiscard]] bool isSeries() const { return m_movie.isSeries; }
    [[nodiscard]] QString title() const { return m_movie.title; }
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString posterUrl() const;
    [[nodiscard]] QString wideUrl() const;
    [[nodiscard]] QString backdropUrl() const { return m_movie.backdropUrl; }
    [[nodiscard]] QString episodeImage() const;
    [[nodiscard]] QString episodeFallback() const;
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] QString imdbText() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool titlePending() const { return !m_titleKnown; }
    [[nodiscard]] bool canRetry() const { return m_titleKnown || m_movie.id > 0; }
    [[nodiscard]] const Movie &current() const { return m_movie; }
    [[nodiscard]] QStringList seasonLabels() const;
    [[nodiscard]] int selectedSeason() const { return WatchSeasons::clampSeason(m_selected, int(m_seasons.size())); }
    [[nodiscard]] TitleRowsModel *episodes() { return &m_episodes; }
    [[nodiscard]] bool downloadingAll() const { return m_downloadingAll; }
    [[nodiscard]] QString seasonNumberText() const;
    [[nodiscard]] QStringList sheetCategories() const { return m_sheetCategories; }
    [[nodiscard]] int sheetCategory() const { return m_sheetCategory; }
    [[nodiscard]] QVariantList sheetQualities() const;
    [[nodiscard]] QString sheetQuality() const { return m_sheetQuality; }
    [[nodiscard]] QString sheetSeasonTitle() const;
    [[nodiscard]] const QList<QJsonObject> &seasons() const { return m_seasons; }

    Q_INVOKABLE void selectSeason(int index);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void back();
    // The link picker for the title (movie form) or for one episode row.
    Q_INVOKABLE void openTitle(bool download);
    Q_INVOKABLE void openEpisode(int row, bool download);
    // Season download-all: collect the season's links, then the sheet; start the chosen version.
    Q_INVOKABLE void downloadSeason();
    Q_INVOKABLE void selectSheetCategory(int index);
    Q_INVOKABLE void selectSheetQuality(const QString &quality);
    Q_INVOKABLE void startSeasonDownload();
    // The page is going away: late answers only fill the caches.
    Q_INVOKABLE void closed() { m_open = false; }

    // The started downloads of the last season start (for checks).
    [[nodiscard]] int lastStarted() const { return m_lastStarted; }

Q_SIGNALS:
    void changed();
    void sheetChanged();
    // The view opens the link picker with these settings.
    void linkPickerRequested(const QVariantMap &settings);
    void seasonSheetRequested();
    void seasonDownloadsStarted(int started, int exact);

private:
    void startForTitle();
    QCoro::Task<> loadTitle();
    QCoro::Task<> loadEpisodes();
    QCoro::Task<> refreshInBackground();
    QCoro::Task<> prefetchSeasonLinks(QList<QJsonObject> episodes);
    QCoro::Task<> collectSeason();
    QCoro::Task<> startDownloads(QString category, QString quality);
    void showSeasons(QList<QJsonObject> seasons, bool resetSelection);
    void fillEpisodes();
    void prefetchSelected();
    [[nodiscard]] QList<QJsonObject> selectedEpisodes() const;
    [[nodiscard]] std::optional<QJsonObject> selectedSeasonObject() const;

    TitleEnvironment m_env;
    Movie m_movie;
    std::optional<qint64> m_routeId;
    // A record came from the route, or the details of the route's id have arrived.
    bool m_titleKnown = false;
    QPointer<QQuickItem> m_context;
    QList<QJsonObject> m_seasons;
    bool m_loading = false;
    QString m_error;
    int m_selected = 0;
    bool m_downloadingAll = false;
    bool m_open = true;
    TitleRowsModel m_episodes;
    // The sheet of the last collection.
    QList<SeasonDownload::Entry> m_entries;
    QString m_sheetSeasonText;
    QStringList m_sheetCategories;
    int m_sheetCategory = 0;
    QString m_sheetQuality;
    int m_lastStarted = -1;
};
