#pragma once

#include "presentation/shell/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <optional>

class Clock;
class ClockTimer;
class SnackBarState;

// The signed-in user's profile form ("/edit-profile"): display name, username, bio and a newly
// cropped avatar, all saved in one multipart request. The fields start from the session and are
// filled once more from the server where they are still empty; nothing reaches the server
// before the save.
//
// The username is looked up 600 ms after the last valid change. Several lookups may be in flight;
// an answer applies only while its name is still the field's trimmed text, so the last typed
// name wins. The status never blocks the save: the server decides.
//
// A cropped avatar is a temporary file of ours: it goes after a successful upload or when the
// screen closes without one.
class EditProfileState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString bio READ bio WRITE setBio NOTIFY bioChanged)
    Q_PROPERTY(QString bioCounter READ bioCounter NOTIFY bioChanged)
    Q_PROPERTY(bool bioFull READ bioFull NOTIFY bioChanged)
    // "idle", "checking", "available", "taken" or "invalid".
    Q_PROPERTY(QString usernameStatus READ usernameStatus NOTIFY usernameStatusChanged)
    // The sentence under the name group: the status's message, else the rule text.
    Q_PROPERTY(QString usernameLine READ usernameLine NOTIFY usernameStatusChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The picture of the avatar circle: the picked crop, else the session's avatar; empty: the letter.
    Q_PROPERTY(QString avatarSource READ avatarSource NOTIFY avatarChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY avatarChanged)
    Q_PROPERTY(QString pickedAvatar READ pickedAvatar NOTIFY avatarChanged)

public:
    static constexpr int kBioLimit = 200;
    static constexpr qint64 kUsernameDebounceMs = 600;

    explicit EditProfileState(QObject *parent = nullptr);
    // Tests hand in their own context and a clock (null: the services' clock).
    explicit EditProfileState(ScreenContext context, Clock *clock = nullptr, QObject *parent = nullptr);
    ~EditProfileState() override;

    [[nodiscard]] QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name);
    [[nodiscard]] QString username() const { return m_username; }
    // Runs the username rule when the text changed.
    void setUsername(const QString &username);
    [[nodiscard]] QString bio() const { return m_bio; }
    // Text beyond the limit is refused (cut off), pasted text included.
    void setBio(const QString &bio);
    [[nodiscard]] QString bioCounter() const;
    [[nodiscard]] bool bioFull() const { return m_bio.size() >= kBioLimit; }
    [[nodiscard]] QString usernameStatus() const { return m_status; }
    [[nodiscard]] QString usernameLine() const;
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] QString avatarSource() const;
    [[nodiscard]] QString avatarLetter() const;
    [[nodiscard]] QString pickedAvatar() const { return m_pickedAvatar; }

    // The username field reported a change without a new text (cursor or selection moved).
    Q_INVOKABLE void usernameTouched();
    // A cropped avatar to show now and upload at the save; the state owns the file from here on.
    Q_INVOKABLE void setPickedAvatar(const QString &path);
    Q_INVOKABLE void save();
    // "انصراف": leaves the screen, unsaved changes and all.
    Q_INVOKABLE void cancel();
    // "تغییر شماره / ایمیل": not offered yet.
    Q_INVOKABLE void changeContact();

    // The line shown when the status carries no message.
    static QString ruleText();

Q_SIGNALS:
    void displayNameChanged();
    void usernameChanged();
    void bioChanged();
    void usernameStatusChanged();
    void savingChanged();
    void avatarChanged();
    // An availability answer or failure was applied or dropped (tests wait on it).
    void usernameCheckEnded();
    // The server sync has filled what it could.
    void syncFinished();
    // A save ended (either way).
    void saveFinished(bool ok);

protected:
    void started() override;

private:
    void onUsernameChanged();
    void setStatus(const QString &status, const QString &message);
    void setSaving(bool saving);
    void dropPickedAvatar();
    QCoro::Task<> syncFromServer();
    QCoro::Task<> checkAvailability(QString name);
    QCoro::Task<> runSave(QString name, QString username, QString bio, QString avatar);

    QString m_displayName;
    QString m_username;
    QString m_bio;
    QString m_status = QStringLiteral("idle");
    std::optional<QString> m_message;
    std::optional<QString> m_lastChecked;
    QString m_pending;
    QPointer<Clock> m_clock;
    ClockTimer *m_debounce = nullptr;
    bool m_saving = false;
    QString m_pickedAvatar;
};
