#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"

class UserListModel;

#include <QAbstractItemModel>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

// The followers or the followed users of one user, for the sheet that lists them (the own
// profile's and a public profile's count pills). The list is asked for once, when the sheet
// starts; closing and opening the sheet again asks again. Nothing is cached or retried.
//
// What differs between the screens comes in as properties: whose list (`userId`, 0: the signed-
// in user), whether the name falls back to the username, and how an avatar path is recognised as
// an address already.
class FollowListState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool followers READ followers WRITE setFollowers NOTIFY followersChanged)
    // A double for QML, which has no 64-bit integer; ids stay far below 2^53.
    Q_PROPERTY(double userId READ userIdValue WRITE setUserIdValue NOTIFY userIdChanged)
    Q_PROPERTY(bool nameFromUsername MEMBER m_nameFromUsername NOTIFY readingChanged)
    Q_PROPERTY(bool httpPrefixUrls MEMBER m_httpPrefixUrls NOTIFY readingChanged)
    Q_PROPERTY(QString title READ title NOTIFY followersChanged)
    // Where the one request stands, and what the sheet says of it (nothing over the list).
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    // Roles "userId" (0 when the map names no user), "name", "initial", "imageUrl", "verified".
    Q_PROPERTY(QAbstractItemModel *rows READ rowsModel CONSTANT)

public:
    enum class Status { Loading, Ready, Empty, Error };
    Q_ENUM(Status)

    explicit FollowListState(QObject *parent = nullptr);
    // Tests hand in their own services and signed-in user.
    explicit FollowListState(ScreenContext context, QObject *parent = nullptr);
    ~FollowListState() override;

    [[nodiscard]] bool followers() const { return m_followers; }
    void setFollowers(bool followers);
    [[nodiscard]] qint64 userId() const { return m_userId; }
    void setUserId(qint64 userId);
    [[nodiscard]] double userIdValue() const { return double(m_userId); }
    void setUserIdValue(double userId) { setUserId(qint64(userId)); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] UserListModel *rows() const { return m_rows; }
    [[nodiscard]] QAbstractItemModel *rowsModel() const;

    // "مشاهده" on a row: the sheet closes and that user's profile opens.
    Q_INVOKABLE void openProfile(int index);

Q_SIGNALS:
    void followersChanged();
    void userIdChanged();
    void readingChanged();
    void statusChanged();
    void closeRequested();

protected:
    void started() override;

private:
    QCoro::Task<> load();
    void setStatus(Status status);

    bool m_followers = true;
    qint64 m_userId = 0;
    bool m_nameFromUsername = false;
    bool m_httpPrefixUrls = false;
    Status m_status = Status::Loading;
    UserListModel *m_rows;
};
