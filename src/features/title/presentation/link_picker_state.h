#pragma once

#include "presentation/shell/screen_state.h"
#include "data/models/movie.h"
#include "data/models/link_rules.h"
#include "features/title/domain/links_cache.h"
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

// The link picker: the links of a title (or of an episode) for watching or downloading, taken
// from the links cache at once when it holds them and refreshed behind the shown list, grouped
// into versions, with one link chosen. Confirming pushes "/player" with the chosen link, or
// starts the download through the download engine.
class LinkPickerState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // Configuration (before the component completes).
    Q_PROPERTY(QVariant movie READ movieValue WRITE setMovieValue NOTIFY configChanged)
    Q_PROPERTY(bool download READ download WRITE setDownload NOTIFY configChanged)
    Q_PROPERTY(QVariant episodeId READ episodeIdValue WRITE setEpisodeIdValue NOTIFY configChanged)
    Q_PROPERTY(QVariant seasonNumber READ seasonNumberValue WRITE setSeasonNumberValue NOTIFY configChanged)
    Q_PROPERTY(QVariant episodeNumber READ episodeNumberValue WRITE setEpisodeNumberValue NOTIFY configChanged)
    Q_PROPERTY(QVariant episodeTitle READ episodeTitleValue WRITE setEpisodeTitleValue NOTIFY configChanged)
    // The episode's line under the heading, right to left with the names isolated (the watch
    // page's pick); without it the line is made from the episode title or the title's name.
    Q_PROPERTY(QString episodeLine READ episodeLine WRITE setEpisodeLine NOTIFY configChanged)
    // The item the folder sheet opens over.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY configChanged)

    Q_PROPERTY(QString heading READ heading NOTIFY configChanged)
    Q_PROPERTY(QString title READ title NOTIFY configChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasLinks READ hasLinks NOTIFY changed)
    Q_PROPERTY(QStringList categories READ categories NOTIFY changed)
    Q_PROPERTY(bool showCategories READ showCategories NOTIFY changed)
    Q_PROPERTY(int selectedCategory READ selectedCategory NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(TitleRowsModel *links READ links CONSTANT)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    static inline const QString kNoLinkText = QStringLiteral("لینک دانلود در دسترس نیست");
    static inline const QString kStartedText = QStringLiteral("دانلود شروع شد");
    static inline const QString kGoToDownloadsText = QStringLiteral("برو به دانلودها");
    static inline const QString kAlreadyDownloadedText = QStringLiteral("این فایل قبلاً دانلود شده است");
    static inline const QString kAlreadyRunningText = QStringLiteral("این فایل در حال دانلود است");
    static inline const QString kRefusedText = QStringLiteral("دانلود شروع نشد — دوباره تلاش کنید");

    explicit LinkPickerState(QObject *parent = nullptr);
    ~LinkPickerState() override;

    [[nodiscard]] QVariant movieValue() const { return QVariant::fromValue(m_movie); }
    void setMovieValue(const QVariant &value);
    void setMovie(const Movie &movie) { m_movie = movie; Q_EMIT configChanged(); }
    [[nodiscard]] bool download() const { return m_download; }
    void setDownload(bool download);
    [[nodiscard]] QVariant episodeIdValue() const { return m_episodeId ? QVariant(*m_episodeId) : QVariant(); }
    void setEpisodeIdValue(const QVariant &value);
    [[nodiscard]] QVariant seasonNumberValue() const { return m_seasonNumber ? QVariant(*m_seasonNumber) : QVariant(); }
    void setSeasonNumberValue(const QVariant &value);
    [[nodiscard]] QVariant episodeNumberValue() const { return m_episodeNumber ? QVariant(*m_episodeNumber) : QVariant(); }
    void setEpisodeNumberValue(const QVariant &value);
    [[nodiscard]] QVariant episodeTitleValue() const { return m_episodeTitle ? QVariant(*m_episodeTitle) : QVariant(); }
    void setEpisodeTitleValue(const QVariant &value);
    [[nodiscard]] QString episodeLine() const { return m_episodeLine; }
    void setEpisodeLine(const QString &line);
    [[nodiscard]] QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *item);

    [[nodiscard]] QString heading() const;
    // The line under the heading: reads right to left whatever the name's script.
    [[nodiscard]] QString title() const;
    // "movie_<id>" or "episode_<id>".
    [[nodiscard]] QString cacheKey() const;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool hasLinks() const { return !m_selection.links().isEmpty(); }
    [[nodiscard]] QStringList categories() const { return m_selection.categories(); }
    [[nodiscard]] bool showCategories() const { return m_selection.showsCategories(); }
    [[nodiscard]] int selectedCategory() const { return m_selection.selectedCategory(); }
    [[nodiscard]] int selectedIndex() const { return m_selection.effectiveIndex(); }
    [[nodiscard]] TitleRowsModel *links() { return &m_links; }
    [[nodiscard]] bool hasSubtitle() const { return !m_subtitleUrl.isEmpty(); }
    [[nodiscard]] QString subtitleUrl() const { return m_subtitleUrl; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const LinkRules::LinkSelection &selection() const { return m_selection; }
    [[nodiscard]] bool isOpen() const { return m_open; }

    // Opens the picker: the cached answer at once (and a refresh behind it), else a fetch.
    QCoro::Task<> loadLinks();
    QCoro::Task<> refreshInBackground();

    Q_INVOKABLE void selectCategory(int index);
    Q_INVOKABLE void selectLink(int index);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void copyLink();
    // The sheet was closed (by the user or after a confirm): late answers only fill the cache.
    Q_INVOKABLE void closed();

    // The "/player" argument map for a link (what confirming "watch" pushes).
    [[nodiscard]] QVariantMap playerArguments(const QJsonObject &link) const;
    QCoro::Task<> confirmDownload();

Q_SIGNALS:
    void configChanged();
    void changed();
    // The sheet should close.
    void closeRequested();
    // A confirm or copy finished its work (tests).
    void actionFinished();

protected:
    void componentComplete() override;
    void started() override;

private:
    void applyAnswer(const QJsonObject &answer, bool preserveSelection);
    void rebuildRows();
    [[nodiscard]] LinksCache::Loader loader() const;
    [[nodiscard]] QString absolute(const QString &url) const;
    void toastError(const QString &text);
    void toastInfo(const QString &text);

    TitleEnvironment m_env;
    bool m_open = true;
    bool m_busy = false;

    Movie m_movie;
    bool m_download = false;
    std::optional<qint64> m_episodeId;
    std::optional<qint64> m_seasonNumber;
    std::optional<qint64> m_episodeNumber;
    std::optional<QString> m_episodeTitle;
    QString m_episodeLine;
    QPointer<QQuickItem> m_context;

    bool m_loading = true;
    QString m_error;
    QString m_subtitleUrl;
    LinkRules::LinkSelection m_selection;
    TitleRowsModel m_links;
};
