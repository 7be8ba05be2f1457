#pragma once

#include "features/watch_party/domain/lobby_rules.h"
#include "foundation/list_model.h"
#include "presentation/kit/snack_bar.h"
#include "presentation/shell/screen_state.h"

#include <QJsonArray>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <QCoroTask>

class ApiService;
struct RoomSheetLoad;

// The episodes of the season the episode sheet shows, in the server's order.
class RoomEpisodesModel : public ListModel<LobbyRules::EpisodeRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by RoomEpisodeSheetState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The duration is empty when the row draws no duration line.
    enum Role { NumberRole = Qt::UserRole + 1, TitleRole, DurationRole };
    using ListModel::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    void setEpisodes(QList<LobbyRules::EpisodeRow> rows);
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}
};

// One row of the quality sheet.
struct RoomLinkRow
{
    // The link's quality, or "—".
    QString label;
    // Empty when the link names none.
    QString size;

    friend bool operator==(const RoomLinkRow &, const RoomLinkRow &) = default;
};

// The links of the category the quality sheet shows, in the server's order.
class RoomLinksModel : public ListModel<RoomLinkRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by RoomQualitySheetState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { LabelRole = Qt::UserRole + 1, SizeRole };
    using ListModel::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    // The same rows again change nothing: choosing a link keeps the list.
    void setLinks(QList<RoomLinkRow> rows);
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}
};

// The episode sheet of the create-room screen: the seasons and episodes of a series, loaded
// when the sheet opens, and the episode chosen (the opener closes the sheet).
class RoomEpisodeSheetState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // Ids as QML numbers.
    Q_PROPERTY(double movieId READ movieIdNumber WRITE setMovieIdNumber NOTIFY movieIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    Q_PROPERTY(QStringList seasonLabels READ seasonLabels NOTIFY viewChanged)
    Q_PROPERTY(int selectedSeason READ selectedSeason WRITE setSelectedSeason NOTIFY viewChanged)
    Q_PROPERTY(RoomEpisodesModel *episodes READ episodes CONSTANT)
    Q_PROPERTY(bool hasSeasons READ hasSeasons NOTIFY viewChanged)

public:
    explicit RoomEpisodeSheetState(QObject *parent = nullptr);
    explicit RoomEpisodeSheetState(ScreenContext context, QObject *parent = nullptr);

    [[nodiscard]] qint64 movieId() const { return m_movieId; }
    void setMovieId(qint64 id);
    [[nodiscard]] double movieIdNumber() const { return double(m_movieId); }
    void setMovieIdNumber(double id) { setMovieId(qint64(id)); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QStringList seasonLabels() const;
    [[nodiscard]] int selectedSeason() const { return m_selected; }
    void setSelectedSeason(int index);
    [[nodiscard]] RoomEpisodesModel *episodes() const { return m_episodes; }
    [[nodiscard]] bool hasSeasons() const { return !m_seasons.isEmpty(); }

    // The episode of row `row` as the opener receives it (season filled in).
    Q_INVOKABLE QVariantMap pick(int row) const;

    QCoro::Task<> load();

Q_SIGNALS:
    void movieIdChanged();
    void viewChanged();
    void loadFinished();

private:
    friend struct RoomSheetLoad;

    void started() override;
    [[nodiscard]] QJsonArray currentEpisodes() const;
    void syncEpisodes();

    QPointer<ApiService> m_api;
    RoomEpisodesModel *m_episodes;
    qint64 m_movieId = 0;
    QList<QJsonObject> m_seasons;
    bool m_loading = true;
    QString m_error;
    int m_selected = 0;
};

// The quality sheet: the stream versions of a movie or of one episode, grouped by category,
// and the confirmed choice of a quality and its stream.
class RoomQualitySheetState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // Ids as QML numbers.
    Q_PROPERTY(double movieId READ movieIdNumber WRITE setMovieIdNumber NOTIFY idsChanged)
    Q_PROPERTY(double episodeId READ episodeIdNumber WRITE setEpisodeIdNumber NOTIFY idsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    Q_PROPERTY(QStringList categories READ categories NOTIFY viewChanged)
    Q_PROPERTY(int selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY viewChanged)
    Q_PROPERTY(RoomLinksModel *links READ links CONSTANT)
    Q_PROPERTY(int selectedLink READ selectedLink WRITE setSelectedLink NOTIFY viewChanged)
    Q_PROPERTY(bool hasLinks READ hasLinks NOTIFY viewChanged)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY viewChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY viewChanged)
    Q_PROPERTY(SnackBarState *snack READ snack CONSTANT)

public:
    explicit RoomQualitySheetState(QObject *parent = nullptr);
    explicit RoomQualitySheetState(ScreenContext context, QObject *parent = nullptr);

    [[nodiscard]] qint64 movieId() const { return m_movieId; }
    void setMovieId(qint64 id);
    [[nodiscard]] qint64 episodeId() const { return m_episodeId; }
    void setEpisodeId(qint64 id);
    [[nodiscard]] double movieIdNumber() const { return double(m_movieId); }
    void setMovieIdNumber(double id) { setMovieId(qint64(id)); }
    [[nodiscard]] double episodeIdNumber() const { return double(m_episodeId); }
    void setEpisodeIdNumber(double id) { setEpisodeId(qint64(id)); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QStringList categories() const { return m_groups.categories; }
    [[nodiscard]] int selectedCategory() const { return m_category; }
    void setSelectedCategory(int index);
    [[nodiscard]] RoomLinksModel *links() const { return m_links; }
    [[nodiscard]] int selectedLink() const { return m_link; }
    void setSelectedLink(int index);
    [[nodiscard]] bool hasLinks() const { return !m_groups.categories.isEmpty(); }
    [[nodiscard]] bool hasSubtitle() const { return !m_subtitleUrl.isEmpty(); }
    [[nodiscard]] bool confirming() const { return m_confirming; }
    [[nodiscard]] SnackBarState *snack() const { return m_snack; }

    Q_INVOKABLE void confirm();

    QCoro::Task<> load();

Q_SIGNALS:
    void idsChanged();
    void viewChanged();
    void loadFinished();
    // The choice handed to the opener.
    void confirmed(const QString &quality, const QString &url);

private:
    friend struct RoomSheetLoad;

    void started() override;
    [[nodiscard]] std::optional<QJsonObject> selectedLinkData() const;
    void syncLinks();

    QPointer<ApiService> m_api;
    SnackBarState *m_snack;
    RoomLinksModel *m_links;
    qint64 m_movieId = 0;
    qint64 m_episodeId = 0;
    LobbyRules::LinkGroups m_groups;
    QString m_subtitleUrl;
    bool m_loading = true;
    QString m_error;
    int m_category = 0;
    int m_link = 0;
    bool m_confirming = false;
};
