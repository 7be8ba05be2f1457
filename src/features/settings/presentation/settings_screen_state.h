#pragma once

#include "presentation/shell/screen_state.h"
#include <QJsonObject>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

class ApiService;
class AppBootstrap;
class UserSession;
class Clock;
class ClockTimer;
class NavigationProvider;

// The account-settings page: the signed-in user's card, the profile's privacy (held by the
// server; this screen keeps no copy beyond its own life), the pending follow requests, the
// rows that lead to the account pages, and sign-out.
//
// The privacy choice of the popup is kept apart from the confirmed flag: the row shows what
// the server holds, the popup what the user is choosing. Closing the popup or a refused save
// returns the choice to the confirmed value; a save cannot be sent again while one runs.
class SettingsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // The user card (follows UserSession).
    Q_PROPERTY(QString displayName READ displayName NOTIFY userChanged)
    Q_PROPERTY(QString handle READ handle NOTIFY userChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY userChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY userChanged)
    Q_PROPERTY(bool verified READ verified NOTIFY userChanged)

    // The confirmed privacy flag and what the rows show of it.
    Q_PROPERTY(bool isPrivate READ isPrivate NOTIFY privacyChanged)
    Q_PROPERTY(QString privacyText READ privacyText NOTIFY privacyChanged)
    Q_PROPERTY(int requestCount READ requestCount NOTIFY requestCountChanged)

    // The privacy popup.
    Q_PROPERTY(bool privacyChoiceOpen READ privacyChoiceOpen NOTIFY privacyChoiceChanged)
    Q_PROPERTY(bool chosenPrivate READ chosenPrivate NOTIFY privacyChoiceChanged)
    Q_PROPERTY(bool savingPrivacy READ savingPrivacy NOTIFY savingPrivacyChanged)

    // The sign-out popup and the sign-out itself.
    Q_PROPERTY(bool logoutConfirmOpen READ logoutConfirmOpen NOTIFY logoutConfirmChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)

    // The message bar at the bottom of the window (a failed privacy save).
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(bool snackVisible READ snackVisible NOTIFY snackChanged)

public:
    static inline const QString kEditProfileRoute = QStringLiteral("/edit-profile");
    static inline const QString kFollowRequestsRoute = QStringLiteral("/request");
    static inline const QString kSavedReelsRoute = QStringLiteral("/saved-reels");
    static constexpr qint64 kSnackMs = 4000;

    explicit SettingsScreenState(QObject *parent = nullptr);
    // Tests hand in the root state objects (and a clock); QML takes the running app's.
    explicit SettingsScreenState(ScreenContext context, Clock *clock = nullptr, QObject *parent = nullptr);
    ~SettingsScreenState() override;

    [[nodiscard]] QString displayName() const;
    [[nodiscard]] QString handle() const;
    [[nodiscard]] QString avatarUrl() const;
    [[nodiscard]] QString initial() const;
    [[nodiscard]] bool verified() const;

    [[nodiscard]] bool isPrivate() const { return m_isPrivate; }
    [[nodiscard]] QString privacyText() const;
    [[nodiscard]] int requestCount() const { return m_requestCount; }
    [[nodiscard]] bool privacyChoiceOpen() const { return m_choiceOpen; }
    [[nodiscard]] bool chosenPrivate() const { return m_chosenPrivate; }
    [[nodiscard]] bool savingPrivacy() const { return m_saving; }
    [[nodiscard]] bool logoutConfirmOpen() const { return m_logoutOpen; }
    [[nodiscard]] bool signingOut() const { return m_signingOut; }
    [[nodiscard]] QString snackText() const { return m_snackText; }
    [[nodiscard]] bool snackVisible() const { return m_snackVisible; }

    // How a profile answer's `is_private` reads: the number 1, true, or the text "1".
    static bool readsAsPrivate(const QJsonObject &profile);

    // Reads the privacy flag and, for a private profile, the pending requests; runs once when
    // the screen starts. Failures leave both as they were, without a message.
    QCoro::Task<> loadPrivacy();

    // The privacy popup: open it (the choice starts at the confirmed flag), pick an option,
    // confirm, or close it without confirming.
    Q_INVOKABLE void openPrivacyChoice();
    Q_INVOKABLE void choosePrivacy(bool isPrivate);
    Q_INVOKABLE void confirmPrivacy();
    Q_INVOKABLE void closePrivacyChoice();
    // The save behind "تایید"; resolves when it has ended. Nothing is sent while one runs.
    QCoro::Task<> savePrivacy();

    // Rows.
    Q_INVOKABLE void openEditProfile();
    Q_INVOKABLE void openFollowRequests();
    Q_INVOKABLE void openSavedReels();
    Q_INVOKABLE void reportProblem();
    Q_INVOKABLE void back();

    // The sign-out popup and its buttons. The confirmation closes the popup and shows the
    // sign-out under way at once (`signingOut`); the sign-out itself starts right after, out of
    // the tap, and takes the screen away as soon as it is done locally.
    Q_INVOKABLE void openLogoutConfirm();
    Q_INVOKABLE void closeLogoutConfirm();
    Q_INVOKABLE void confirmLogout();
    QCoro::Task<> logout();

    Q_INVOKABLE void hideSnack();

    void componentComplete() override;

Q_SIGNALS:
    void userChanged();
    void privacyChanged();
    void requestCountChanged();
    void privacyChoiceChanged();
    void savingPrivacyChanged();
    void logoutConfirmChanged();
    void signingOutChanged();
    void snackChanged();

private:
    [[nodiscard]] bool blocked() const;
    void attach();
    void started() override;
    void setPrivate(bool isPrivate);
    void setRequestCount(int count);
    void setSaving(bool saving);
    void setChoiceOpen(bool open);
    void showSnack(const QString &text);
    QCoro::Task<> refreshRequestCount();
    void beginSigningOut();
    QCoro::Task<> signOut();
    [[nodiscard]] Clock *clock() const;

    QPointer<UserSession> m_auth;
    QPointer<AppBootstrap> m_bootstrap;
    QPointer<NavigationProvider> m_navigation;
    QPointer<ApiService> m_api;
    QPointer<Clock> m_clock;
    ClockTimer *m_snackTimer = nullptr;

    bool m_isPrivate = false;
    int m_requestCount = 0;
    bool m_choiceOpen = false;
    bool m_chosenPrivate = false;
    bool m_saving = false;
    // Raised by every confirmed save, so a profile answer that was asked for before it
    // cannot undo the user's newer choice.
    int m_privacyEpoch = 0;
    bool m_logoutOpen = false;
    bool m_signingOut = false;
    QString m_snackText;
    bool m_snackVisible = false;
};
