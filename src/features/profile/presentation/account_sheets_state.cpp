/*
 * Runs the requests behind the password and delete-account sheets. In both, submit() checks the
 * input, raises the busy flag and starts a detached coroutine, send(), which calls the server,
 * updates the session and reports through the snack bar and signals. The sheet can close or be
 * destroyed while send() is suspended, so after waiting it tests a guarded pointer to itself
 * before touching members. Once set, the closed flag is never reset: each state object serves one
 * opening of its sheet.
 */
#include "account_sheets_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/session/user_session.h"
#include "foundation/detached.h"
#include "presentation/kit/snack_bar.h"

namespace {

const QString kPasswordAction = QStringLiteral("تغییر رمز عبور");
const QString kDeleteAction = QStringLiteral("حذف حساب کاربری");
const QString kDeletePhrase = QStringLiteral("حذف شود");

} // namespace

PasswordSheetState::PasswordSheetState(QObject *parent)
    : ScreenState(parent)
{
}

PasswordSheetState::PasswordSheetState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
{
}

PasswordSheetState::~PasswordSheetState() = default;

// The three setters share one signal, and the equality test keeps a two-way QML binding from
// notifying itself in circles.
void PasswordSheetState::setCurrentPassword(const QString &text)
{
    if (m_current == text)
        return;
    m_current = text;
    Q_EMIT fieldsChanged();
}

void PasswordSheetState::setNewPassword(const QString &text)
{
    if (m_new == text)
        return;
    m_new = text;
    Q_EMIT fieldsChanged();
}

void PasswordSheetState::setRepeatPassword(const QString &text)
{
    if (m_repeat == text)
        return;
    m_repeat = text;
    Q_EMIT fieldsChanged();
}

void PasswordSheetState::setSnackBar(SnackBarState *snack)
{
    if (m_snack == snack)
        return;
    m_snack = snack;
    Q_EMIT snackBarChanged();
}

void PasswordSheetState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void PasswordSheetState::submit()
{
    if (m_busy || m_closed)
        return;
    // Blanks are characters here: only a field with nothing at all in it stops the change.
    if (m_current.isEmpty() || m_new.isEmpty() || m_repeat.isEmpty())
        return;
    if (m_new != m_repeat) {
        if (m_snack)
            m_snack->show(QStringLiteral("رمز و تکرار آن مطابقت ندارند"));
        return;
    }
    // Raised before send() starts: without a client send() finishes without suspending and lowers
    // the flag itself, so raising it afterwards would leave the sheet busy.
    setBusy(true);
    runDetached(send(m_current, m_new));
}

// The passwords are taken by value because closed() clears the members while the request may still
// be running.
QCoro::Task<> PasswordSheetState::send(QString current, QString next)
{
    QPointer<PasswordSheetState> self(this);
    QPointer<ApiService> api = screenContext().api();
    QPointer<UserSession> session = screenContext().session();
    QString failure;
    try {
        if (!api)
            throw std::runtime_error("no client");
        // A refused change throws here, so the remembered sign-in is updated only after the server
        // has accepted the new password.
        co_await api->changePassword(current, next);
        // The sign-in remembered for this account follows the new password.
        if (session)
            co_await session->passwordChanged(next);
    } catch (...) {
        failure = friendlyError(std::current_exception(), kPasswordAction);
    }
    // The members are gone if the sheet was destroyed during a wait; nothing below may run then.
    if (!self)
        co_return;
    // Lowered even for a closed sheet, which then ends without a message or finished().
    setBusy(false);
    if (m_closed)
        co_return;
    QPointer<SnackBarState> snack = m_snack;
    // A null string stands for success, so even an empty error text would count as a failure.
    if (!failure.isNull()) {
        if (snack)
            snack->show(failure);
        Q_EMIT finished(false);
        co_return;
    }
    Q_EMIT closeRequested();
    closed();
    if (snack)
        snack->show(QStringLiteral("رمز عبور تغییر کرد"), false);
    Q_EMIT finished(true);
}

// Also called by send() after a success, so a later submit() does nothing.
void PasswordSheetState::closed()
{
    m_closed = true;
    m_current.clear();
    m_new.clear();
    m_repeat.clear();
    Q_EMIT fieldsChanged();
}

DeleteAccountSheetState::DeleteAccountSheetState(QObject *parent)
    : ScreenState(parent)
{
}

DeleteAccountSheetState::DeleteAccountSheetState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
{
}

DeleteAccountSheetState::~DeleteAccountSheetState() = default;

void DeleteAccountSheetState::setPhrase(const QString &phrase)
{
    if (m_phrase == phrase)
        return;
    m_phrase = phrase;
    Q_EMIT phraseChanged();
}

// Only the outer blanks are forgiven; the spacing between the two words has to match.
bool DeleteAccountSheetState::canDelete() const
{
    return m_phrase.trimmed() == kDeletePhrase;
}

void DeleteAccountSheetState::setSnackBar(SnackBarState *snack)
{
    if (m_snack == snack)
        return;
    m_snack = snack;
    Q_EMIT snackBarChanged();
}

void DeleteAccountSheetState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void DeleteAccountSheetState::submit()
{
    // The phrase is checked again here because QML can invoke submit() whatever state the button
    // is in.
    if (m_busy || m_closed || !canDelete())
        return;
    setBusy(true);
    runDetached(send());
}

QCoro::Task<> DeleteAccountSheetState::send()
{
    QPointer<DeleteAccountSheetState> self(this);
    QPointer<ApiService> api = screenContext().api();
    QPointer<UserSession> session = screenContext().session();
    QString failure;
    try {
        if (!api)
            throw std::runtime_error("no client");
        co_await api->deleteAccount();
    } catch (...) {
        failure = friendlyError(std::current_exception(), kDeleteAction);
    }
    // Unlike the password sheet, a failure emits finished(false) even after closing; only the
    // message is held back.
    if (!failure.isNull()) {
        if (!self)
            co_return;
        setBusy(false);
        if (!m_closed && m_snack)
            m_snack->show(failure);
        Q_EMIT finished(false);
        co_return;
    }
    // The account is gone: nothing of its sign-in may stay behind, then the sign-out takes the
    // app back to the sign-in screens (this sheet and its screen with it).
    if (session) {
        // Runs before the test of the sheet itself, so the session is cleaned up even if the sheet
        // was destroyed during the request. The session is tested again after the wait because it
        // may have gone meanwhile.
        co_await session->accountDeleted();
        if (session)
            co_await session->logout();
    }
    // The sign-out can take this sheet down with its screen, in which case no signal is sent.
    if (!self)
        co_return;
    setBusy(false);
    Q_EMIT closeRequested();
    Q_EMIT finished(true);
}
