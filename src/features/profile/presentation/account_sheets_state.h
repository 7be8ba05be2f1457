#pragma once

#include "presentation/kit/snack_bar.h"
#include "presentation/shell/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

// The password sheet of the profile form. The three passwords live only while the sheet is open
// (closing drops them) and are never logged. One request at a time: a second tap while one runs
// does nothing, so it cannot report a false failure. Messages go to the screen's snack bar.
class PasswordSheetState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString repeatPassword READ repeatPassword WRITE setRepeatPassword NOTIFY fieldsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(SnackBarState *snackBar READ snackBar WRITE setSnackBar NOTIFY snackBarChanged)

public:
    explicit PasswordSheetState(QObject *parent = nullptr);
    explicit PasswordSheetState(ScreenContext context, QObject *parent = nullptr);
    ~PasswordSheetState() override;

    [[nodiscard]] QString currentPassword() const { return m_current; }
    void setCurrentPassword(const QString &text);
    [[nodiscard]] QString newPassword() const { return m_new; }
    void setNewPassword(const QString &text);
    [[nodiscard]] QString repeatPassword() const { return m_repeat; }
    void setRepeatPassword(const QString &text);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] SnackBarState *snackBar() const { return m_snack; }
    void setSnackBar(SnackBarState *snack);

    Q_INVOKABLE void submit();
    // The sheet went away: what was typed is dropped and a running request ends silently.
    Q_INVOKABLE void closed();

Q_SIGNALS:
    void fieldsChanged();
    void busyChanged();
    void snackBarChanged();
    void closeRequested();
    // A request ended (tests wait on it).
    void finished(bool ok);

private:
    QCoro::Task<> send(QString current, QString next);
    void setBusy(bool busy);

    QString m_current;
    QString m_new;
    QString m_repeat;
    bool m_busy = false;
    bool m_closed = false;
    QPointer<SnackBarState> m_snack;
};

// The delete-account sheet: the typed phrase "حذف شود" (blanks around it allowed) unlocks the
// button; the account is deleted, then the user signed out, which takes the app back to the
// sign-in screens. One request at a time.
class DeleteAccountSheetState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString phrase READ phrase WRITE setPhrase NOTIFY phraseChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY phraseChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(SnackBarState *snackBar READ snackBar WRITE setSnackBar NOTIFY snackBarChanged)

public:
    explicit DeleteAccountSheetState(QObject *parent = nullptr);
    explicit DeleteAccountSheetState(ScreenContext context, QObject *parent = nullptr);
    ~DeleteAccountSheetState() override;

    [[nodiscard]] QString phrase() const { return m_phrase; }
    void setPhrase(const QString &phrase);
    [[nodiscard]] bool canDelete() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] SnackBarState *snackBar() const { return m_snack; }
    void setSnackBar(SnackBarState *snack);

    Q_INVOKABLE void submit();
    Q_INVOKABLE void closed() { m_closed = true; }

Q_SIGNALS:
    void phraseChanged();
    void busyChanged();
    void snackBarChanged();
    void closeRequested();
    void finished(bool ok);

private:
    QCoro::Task<> send();
    void setBusy(bool busy);

    QString m_phrase;
    bool m_busy = false;
    bool m_closed = false;
    QPointer<SnackBarState> m_snack;
};
