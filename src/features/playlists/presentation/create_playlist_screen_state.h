#pragma once

#include "playlist_card_model.h"
#include "playlist_form_state.h"
#include "data/models/movie.h"

#include <QJsonObject>
#include <QQmlEngine>

#include <optional>

// "/create-playlist": a wizard of three steps. Step 0 lists the user's own playlists, step 1
// takes the cover (required), the name and a description, step 2 picks the titles from the first
// page of films and of series or from a catalogue search, in the order they are chosen. Creating
// sends the multipart request once, tells the new playlist's id (the answer's, or the one the
// user's list shows afterwards), adds the titles one by one in that order, warms the cover and
// tells the other playlist screens. Going back steps back; everything entered survives.
//
// The new id never names an older playlist: the ids the user owned before are read first when
// the list has not loaded, and only a playlist absent from them counts as the new one. Titles
// that could not be added are told, not reported as a success.
class CreatePlaylistScreenState : public PlaylistFormState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool startAtCreate READ startAtCreate WRITE setStartAtCreate NOTIFY startAtCreateChanged)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString title READ title NOTIFY stepChanged)

    // Step 0: the user's playlists, their status and the sentences of its Error and Empty.
    Q_PROPERTY(Status ownStatus READ ownStatus NOTIFY ownChanged)
    Q_PROPERTY(QString ownError READ ownError NOTIFY ownChanged)
    Q_PROPERTY(QString ownEmptyText READ ownEmptyText CONSTANT)
    Q_PROPERTY(QAbstractItemModel *ownPlaylists READ ownPlaylistsModel CONSTANT)

    // Step 1 (the name, the description and the cover) is PlaylistFormState's. Step 2.
    Q_PROPERTY(int kind READ kind NOTIFY titlesChanged)
    Q_PROPERTY(BodyMode bodyMode READ bodyMode NOTIFY titlesChanged)
    Q_PROPERTY(QString bodyText READ bodyText NOTIFY titlesChanged)
    Q_PROPERTY(QAbstractItemModel *titles READ titlesModel CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY selectionChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY selectionChanged)
    Q_PROPERTY(QString createLabel READ createLabel NOTIFY selectionChanged)

public:
    enum class Status { Loading, Ready, Empty, Error };
    Q_ENUM(Status)
    // What step 2 shows below the search: the spinner, the failure's or the no-titles sentence
    // (bodyText), or the titles. Its own names, since QML reads every key as the type's.
    enum class BodyMode { BodySpinner, BodyFailure, BodyEmpty, BodyList };
    Q_ENUM(BodyMode)

    static constexpr int kPageLimit = 10;
    static constexpr qint64 kLookupPauseMs = 400;

    explicit CreatePlaylistScreenState(QObject *parent = nullptr);
    // Tests hand in their own context and a clock (null: the services' clock).
    explicit CreatePlaylistScreenState(ScreenContext context, Clock *clock = nullptr, QObject *parent = nullptr);
    ~CreatePlaylistScreenState() override;

    [[nodiscard]] bool startAtCreate() const { return m_startAtCreate; }
    // Read once, when the screen starts.
    void setStartAtCreate(bool value);
    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] QString title() const;

    [[nodiscard]] Status ownStatus() const;
    [[nodiscard]] QString ownError() const { return m_ownError.value_or(QString()); }
    [[nodiscard]] QString ownEmptyText() const { return QStringLiteral("هنوز پلی‌لیستی نساخته‌اید"); }
    [[nodiscard]] PlaylistCardModel *ownPlaylists() const { return m_own; }
    [[nodiscard]] QAbstractItemModel *ownPlaylistsModel() const;


    [[nodiscard]] int kind() const;
    [[nodiscard]] BodyMode bodyMode() const;
    [[nodiscard]] QString bodyText() const;
    [[nodiscard]] PlaylistPickModel *titles() const { return m_titles; }
    [[nodiscard]] QAbstractItemModel *titlesModel() const;
    [[nodiscard]] bool moviesLoaded() const { return m_pages[0].has_value(); }
    [[nodiscard]] bool seriesLoaded() const { return m_pages[1].has_value(); }
    [[nodiscard]] bool pageLoading() const { return m_pageLoading > 0; }
    [[nodiscard]] bool searching() const;
    [[nodiscard]] const QList<qint64> &selectedIds() const { return m_selected; }
    [[nodiscard]] int selectedCount() const { return int(m_selected.size()); }
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] bool canCreate() const { return !m_selected.isEmpty() && !m_submitting; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] QString createLabel() const;
    // The sentence the last creation left for its toast (empty after a clean one).
    [[nodiscard]] QString lastCreationFailure() const { return m_lastFailure; }

    // ---- actions ----
    Q_INVOKABLE void openPlaylist(int index);
    // The app bar's trailing button on step 0.
    Q_INVOKABLE void addNew();
    // "مرحله بعد".
    Q_INVOKABLE void next();
    // The app bar's back button: leaves on step 0, else one step back.
    Q_INVOKABLE void back();
    bool softBack() override;
    Q_INVOKABLE void setKind(int kind);
    Q_INVOKABLE void toggle(int index);
    // The create bar.
    Q_INVOKABLE void submit();

    QCoro::Task<> loadMyPlaylists();
    QCoro::Task<> ensureTabLoaded();

Q_SIGNALS:
    void startAtCreateChanged();
    void stepChanged();
    void ownChanged();
    void titlesChanged();
    void selectionChanged();
    // Tests wait on these.
    void ownLoaded();
    void pageLoaded();
    void submitFinished(qint64 playlistId);

protected:
    void started() override;
    void searchChanged() override { refreshTitles(); }
    void coverPickFailed(std::exception_ptr failure) override;

private:
    void setStep(int step);
    void refreshTitles();
    QCoro::Task<> loadPage(int kind);
    QCoro::Task<> runSubmit();
    QCoro::Task<qint64> createPlaylist(QString cover, QString description, QList<qint64> titleIds, QString name,
                                       std::optional<QSet<qint64>> knownIds, qint64 userId);
    [[nodiscard]] std::optional<QSet<qint64>> knownIds() const;

    bool m_startAtCreate = false;
    int m_step = 0;

    QList<QJsonObject> m_ownList;
    bool m_ownLoaded = false;
    bool m_ownLoading = true;
    std::optional<QString> m_ownError;
    PlaylistCardModel *m_own;

    std::optional<QList<Movie>> m_pages[2];
    int m_pageLoading = 0;
    std::optional<QString> m_pageFailure;
    PlaylistPickModel *m_titles;
    QList<qint64> m_selected;

    bool m_submitting = false;
    QString m_lastFailure;
};
