#pragma once

#include "data/api/server_config.h"
#include "presentation/shell/screen_state.h"

#include <QPointer>
#include <QQuickItem>

#include <QCoroTask>

#include <exception>

class ApiService;
class Clock;
class NavigationProvider;
class PlaylistTitleSearch;

// What the playlist wizard and the playlist editor share: the services they talk to, the name
// and description fields, the cover picked in the file dialog, the catalogue search with its
// field text, and the screen's toasts. The subclass shows the search's answers its own way
// (searchChanged()) and decides what a failed cover dialog tells (coverPickFailed()).
class PlaylistFormState : public ScreenState
{
    Q_OBJECT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    // The picked cover file; empty until one is picked.
    Q_PROPERTY(QString coverPath READ coverPath NOTIFY coverChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)

public:
    ~PlaylistFormState() override;

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QString description() const { return m_description; }
    void setDescription(const QString &description);
    [[nodiscard]] QString coverPath() const { return m_cover; }
    // The picked cover (the file dialog's answer; tests set it directly).
    void setCover(const QString &path);
    [[nodiscard]] QString searchText() const { return m_searchText; }
    [[nodiscard]] PlaylistTitleSearch *search() const { return m_search; }

    // `context`: an item of the window the dialog belongs to.
    Q_INVOKABLE void pickCover(QQuickItem *context);
    Q_INVOKABLE void setSearchText(const QString &text);
    Q_INVOKABLE void clearSearch();
    // The screen's part of the back action; true when it took it.
    virtual bool softBack() = 0;

Q_SIGNALS:
    void nameChanged();
    void descriptionChanged();
    void coverChanged();
    void searchTextChanged();
    // The search field gives up the keyboard focus.
    void releaseFocus();
    // Tests wait on it.
    void coverDialogEnded();

protected:
    // `clock` null: the services' clock.
    PlaylistFormState(ScreenContext context, Clock *clock, QObject *parent);

    // The search's state or answers changed.
    virtual void searchChanged() = 0;
    // The user changed the name, the description or the cover.
    virtual void formEdited() {}
    // The cover dialog failed (the cover stays as it was).
    virtual void coverPickFailed(std::exception_ptr) {}

    // Asks softBack() before the shell pops a route, for the screen's whole life.
    void registerSoftBack();
    // The top pushed route is `route`: this screen is the one shown.
    [[nodiscard]] bool onTop(const QString &route) const;
    // "error", "success" or anything else for the information toast.
    void toast(const char *kind, const QString &text) const;
    // Fills the two fields without counting as the user's edit (a loaded playlist, a cleared form).
    void resetFields(const QString &name, const QString &description);
    // The cover path after a save took it, without a change signal or an edit.
    void forgetCover() { m_cover.clear(); }

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    QPointer<Clock> m_clock;
    ServerConfig m_server;

private:
    QCoro::Task<> runPickCover(QPointer<QQuickItem> context);

    QString m_name;
    QString m_description;
    QString m_cover;
    bool m_picking = false;
    QString m_searchText;
    PlaylistTitleSearch *m_search = nullptr;
};
