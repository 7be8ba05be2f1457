#pragma once

#include "playlist_card_model.h"
#include "playlist_fetch.h"
#include "playlist_form_state.h"
#include "data/models/movie.h"

#include <QJsonObject>
#include <QQmlEngine>

#include <optional>

// "/edit-playlist": the owner changes a playlist's name, description and cover, marks titles for
// removal and picks titles to add from a catalogue search; nothing reaches the server before
// the save, which sends the details, then the removals one by one, then the additions one by
// one. The playlist can be deleted after a confirmation; the page of that playlist below closes
// with the editor.
//
// A save whose removals or additions partly fail keeps the screen open on the reloaded playlist
// with only the failed ones pending, so that the next save sends just those; the details that
// reached the server are not sent again unless they change.
class EditPlaylistScreenState : public PlaylistFormState
{
    Q_OBJECT
    QML_ELEMENT

    // The route argument: an integer, or a text the screen parses.
    Q_PROPERTY(QVariant playlistId READ playlistIdValue WRITE setPlaylistId NOTIFY playlistIdChanged)
    Q_PROPERTY(Status status READ status NOTIFY viewChanged)
    // The Error status's sentence.
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    // The name, the description and the picked cover are PlaylistFormState's.
    // The playlist's own cover (a URL); a picked file (coverPath) is shown in its place.
    Q_PROPERTY(QString coverSource READ coverSource NOTIFY coverChanged)
    Q_PROPERTY(bool coverPicked READ coverPicked NOTIFY coverChanged)
    Q_PROPERTY(QAbstractItemModel *items READ itemsModel CONSTANT)
    Q_PROPERTY(QString itemsChip READ itemsChip NOTIFY itemsChanged)
    Q_PROPERTY(int addedCount READ addedCount NOTIFY resultsChanged)
    Q_PROPERTY(QString addedChip READ addedChip NOTIFY resultsChanged)
    Q_PROPERTY(int kind READ kind NOTIFY resultsChanged)
    Q_PROPERTY(SearchMode searchMode READ searchMode NOTIFY resultsChanged)
    // The sentence under the search field with SearchNoResults and SearchHint.
    Q_PROPERTY(QString searchNote READ searchNote NOTIFY resultsChanged)
    Q_PROPERTY(QAbstractItemModel *results READ resultsModel CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    // No Empty status: a playlist without titles is edited like any other.
    enum class Status { Loading, Ready, Error };
    Q_ENUM(Status)
    // What shows under the search field: the spinner, no results, the results, nothing (a text
    // whose search has not ended) or the hint to search. Its own names, since QML reads every
    // key as the type's.
    enum class SearchMode { SearchSpinner, SearchNoResults, SearchList, SearchBlank, SearchHint };
    Q_ENUM(SearchMode)

    static inline const QString &kInvalidId = PlaylistFetch::kInvalidId;

    explicit EditPlaylistScreenState(QObject *parent = nullptr);
    // Tests hand in their own context and a clock (null: the services' clock).
    explicit EditPlaylistScreenState(ScreenContext context, Clock *clock = nullptr, QObject *parent = nullptr);
    ~EditPlaylistScreenState() override;

    [[nodiscard]] QVariant playlistIdValue() const { return m_playlistId; }
    void setPlaylistId(const QVariant &id);
    // 0 or less when the argument names no playlist.
    [[nodiscard]] qint64 targetId() const;

    [[nodiscard]] Status status() const;
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] QString coverSource() const;
    [[nodiscard]] bool coverPicked() const { return !coverPath().isEmpty(); }
    [[nodiscard]] PlaylistTitlesModel *items() const { return m_items; }
    [[nodiscard]] QAbstractItemModel *itemsModel() const;
    [[nodiscard]] int itemCount() const { return m_items->rowCount(); }
    [[nodiscard]] QString itemsChip() const;
    [[nodiscard]] const QList<qint64> &addedIds() const { return m_added; }
    [[nodiscard]] const QList<qint64> &removedIds() const { return m_removed; }
    [[nodiscard]] int addedCount() const { return int(m_added.size()); }
    [[nodiscard]] QString addedChip() const;
    [[nodiscard]] int kind() const;
    [[nodiscard]] SearchMode searchMode() const;
    [[nodiscard]] QString searchNote() const;
    [[nodiscard]] PlaylistPickModel *results() const { return m_results; }
    [[nodiscard]] QAbstractItemModel *resultsModel() const;
    [[nodiscard]] bool saving() const { return m_saving; }

    // ---- actions ----
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setKind(int kind);
    Q_INVOKABLE void toggleResult(int index);
    // The title of the items row `index`, for the confirmation's question.
    Q_INVOKABLE QString itemTitle(int index) const;
    // The question before a title leaves the list: a Persian sentence around the title, which
    // reads right to left whatever the title's script. Empty outside the list.
    Q_INVOKABLE QString removeQuestion(int index) const;
    // After the confirmation: the title leaves the list; the save removes it.
    Q_INVOKABLE void removeItem(int index);
    Q_INVOKABLE void save();
    // After the delete sheet's confirmation.
    Q_INVOKABLE void deletePlaylist();
    Q_INVOKABLE void back();
    bool softBack() override;

    QCoro::Task<> loadPlaylist();

Q_SIGNALS:
    void playlistIdChanged();
    void viewChanged();
    void itemsChanged();
    void resultsChanged();
    void savingChanged();
    // Tests wait on these.
    void loadFinished();
    void saveFinished(bool closed);
    void deleteFinished(bool ok);

protected:
    void started() override;
    void searchChanged() override { refreshResults(); }
    void formEdited() override { m_detailsSaved = false; }

private:
    void apply(const QJsonObject &playlist);
    void refreshItems();
    void refreshResults();
    void setSaving(bool saving);
    QCoro::Task<> runSave(qint64 id);
    QCoro::Task<> runDelete(qint64 id);

    QVariant m_playlistId;
    std::optional<QJsonObject> m_playlist;
    bool m_loading = true;
    std::optional<QString> m_error;
    // The details as the server last took them (after a save whose list changes partly failed);
    // the next save sends them again only when they differ.
    bool m_detailsSaved = false;
    QList<Movie> m_allItems;
    QList<qint64> m_removed;
    QList<qint64> m_added;
    PlaylistTitlesModel *m_items;
    PlaylistPickModel *m_results;
    bool m_saving = false;
    bool m_deleting = false;
};
