#pragma once

#include "features/profile/domain/user_list_rows.h"
#include "foundation/load_generation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoroTask>

class ApiService;
class AppToast;
class NavigationProvider;

// The own profile's friend search: it asks the server for users like the typed name, opens the
// profile of the one whose username is the name (in any letter case), and otherwise hands the
// whole answer to the screen for its list of similar users. Searches may overlap (Enter, then
// the button); only the newest one acts, so an older answer that comes late opens nothing.
class FriendSearch : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        QPointer<ApiService> api;
        QPointer<NavigationProvider> navigation;
        QPointer<AppToast> toast;
        UserListRows::UrlMapper imageUrl;
    };

    explicit FriendSearch(Services services, QObject *parent = nullptr);

    void search(const QString &text);
    // A row of the similar users: the search field is emptied and the user's profile opens.
    void openUser(const QVariant &userId);

    // Rows for the similar-users sheet, in the server's order.
    static QList<UserListRows::Row> sheetRows(const QList<QJsonObject> &users, const UserListRows::UrlMapper &imageUrl);

Q_SIGNALS:
    // The search field should be emptied.
    void cleared();
    // The answer held no exact match: the screen lists these rows.
    void similarUsersFound(const QList<UserListRows::Row> &rows);
    // Emitted when a search's answer has been handled, also one that came too late to act
    // (tests wait on it).
    void finished();

private:
    QCoro::Task<> run(QString query, LoadGeneration::Ticket ticket);
    void showError(const QString &text);
    void openProfile(qint64 userId);

    Services m_services;
    LoadGeneration m_searches;
};
