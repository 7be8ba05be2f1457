/*
 * Drives a settings page: the user card, the profile's privacy, links to other pages, sign-out and
 * a short message bar. The privacy popup edits a draft beside the confirmed flag, and the flag
 * moves only when the server has answered. A successful save raises an epoch number, so loads
 * begun earlier discard their results. The coroutines hold a guarded pointer to the screen and
 * check it after waiting, since the screen can be destroyed meanwhile. Page actions are refused
 * while a popup is open or a sign-out runs.
 */
#include "settings_screen_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/session/user_session.h"
#include "data/catalogue/app_bootstrap.h"
#include "foundation/clock.h"
#include "foundation/json_read.h"
#include "foundation/secret_redaction.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"

#include <stdexcept>

Q_LOGGING_CATEGORY(lcSettings, "nivra.settings")

namespace {

const QString kPrivacySaveAction = QStringLiteral("ذخیره‌ی حریم خصوصی");

// Takes the task by value so that it lives in this coroutine's frame while it is awaited.
// Exceptions end here as a log line, so a failed cache clear cannot disturb the sign-out that
// starts it.
QCoro::Task<> ignoringFailure(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCInfo(lcSettings) << "home cache could not be cleared:" << e.what();
    } catch (...) {
        qCInfo(lcSettings) << "home cache could not be cleared";
    }
}

} // namespace

SettingsScreenState::SettingsScreenState(QObject *parent)
    : ScreenState(parent)
{
    attach();
}

// The clock given here takes precedence: attach() asks the services for one only while m_clock is
// empty.
SettingsScreenState::SettingsScreenState(ScreenContext context, Clock *clock, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_clock(clock)
{
    attach();
}

SettingsScreenState::~SettingsScreenState() = default;

void SettingsScreenState::componentComplete()
{
    start();
}

// Both constructors end here. Without services m_api stays null; loading privacy then does
// nothing, and saving it reports an error.
void SettingsScreenState::attach()
{
    const ScreenContext &ctx = screenContext();
    m_auth = ctx.session();
    m_bootstrap = ctx.catalogue();
    m_navigation = ctx.navigation();
    if (AppServices *services = ctx.services) {
        m_api = services->api();
        if (!m_clock)
            m_clock = services->clock();
    }
    // The card's getters read the session directly and keep no copy, so forwarding its change
    // signal is enough to refresh them.
    if (m_auth)
        connect(m_auth, &UserSession::changed, this, &SettingsScreenState::userChanged);
    // QML reads the card before the component is complete, when nothing is attached yet.
    Q_EMIT userChanged();
}

void SettingsScreenState::started()
{
    QCoro::connect(loadPrivacy(), this, [] {});
}

Clock *SettingsScreenState::clock() const
{
    return m_clock ? m_clock.data() : Clock::system();
}

// ---------------------------------------------------------------------------------------------
// User card

QString SettingsScreenState::displayName() const
{
    // Trimming comes before the empty check, so a name made only of spaces also gets the default
    // word.
    const QString name = m_auth ? m_auth->displayName().value_or(QString()).trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("کاربر") : name;
}

QString SettingsScreenState::handle() const
{
    // A username "sara" gives "@sara"; without one the result is empty rather than a lone "@".
    const QString username = m_auth ? m_auth->username().value_or(QString()) : QString();
    return username.isEmpty() ? QString() : QStringLiteral("@") + username;
}

QString SettingsScreenState::avatarUrl() const
{
    return m_auth ? m_auth->avatar().value_or(QString()) : QString();
}

QString SettingsScreenState::initial() const
{
    return m_auth ? m_auth->initial() : UserSession::initialOf(std::nullopt, std::nullopt);
}

bool SettingsScreenState::verified() const
{
    return m_auth && m_auth->isVerified();
}

// ---------------------------------------------------------------------------------------------
// Privacy

QString SettingsScreenState::privacyText() const
{
    return m_isPrivate ? QStringLiteral("پروفایل خصوصی") : QStringLiteral("پروفایل عمومی");
}

bool SettingsScreenState::readsAsPrivate(const QJsonObject &profile)
{
    // The server writes the flag as a number, but some answers carry it as the text "1";
    // reading that as public would offer to "make private" an already private profile.
    const QJsonValue v = profile.value(QStringLiteral("is_private"));
    // true, 1 and " 1 " read as private. 2, the text "true", null and a missing key all read as
    // public.
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() == 1.0;
    if (v.isString())
        return v.toString().trimmed() == QLatin1String("1");
    return false;
}

void SettingsScreenState::setPrivate(bool isPrivate)
{
    if (isPrivate == m_isPrivate)
        return;
    m_isPrivate = isPrivate;
    Q_EMIT privacyChanged();
}

void SettingsScreenState::setRequestCount(int count)
{
    if (count == m_requestCount)
        return;
    m_requestCount = count;
    Q_EMIT requestCountChanged();
}

void SettingsScreenState::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    Q_EMIT savingPrivacyChanged();
}

void SettingsScreenState::setChoiceOpen(bool open)
{
    // Compared before the two fields are overwritten. Reopening an already open popup with an
    // unsaved choice leaves the open flag as it was but resets the draft, and that must be
    // signalled too.
    const bool changed = open != m_choiceOpen || m_chosenPrivate != m_isPrivate;
    m_choiceOpen = open;
    // Opening starts from the confirmed flag; closing drops a choice that was not saved.
    m_chosenPrivate = m_isPrivate;
    if (changed)
        Q_EMIT privacyChoiceChanged();
}

// Reads the profile first and asks for follow requests only if it is private. Without a signed-in
// user id or an API client it leaves the current values alone.
QCoro::Task<> SettingsScreenState::loadPrivacy()
{
    QPointer<SettingsScreenState> self(this);
    const std::optional<qint64> userId = m_auth ? m_auth->userId() : std::nullopt;
    QPointer<ApiService> api = m_api;
    if (!userId || !api)
        co_return;
    // Taken before the first wait. If this load starts at epoch 0 and a save succeeds meanwhile,
    // the epoch becomes 1 and the older profile answer is dropped.
    const int epoch = m_privacyEpoch;
    try {
        const QJsonObject profile = co_await api->getProfile(*userId);
        if (!self)
            co_return;
        if (epoch != m_privacyEpoch)
            co_return; // a save confirmed meanwhile knows better
        setPrivate(readsAsPrivate(profile));
        if (!m_isPrivate)
            co_return;
        const auto requests = co_await api->getFollowRequests();
        // The self check has to come first, because m_privacyEpoch is itself a member of the
        // screen.
        if (!self || epoch != m_privacyEpoch)
            co_return;
        setRequestCount(int(requests.size()));
    } catch (const std::exception &e) {
        // The screen may be gone by now, so only locals and the log category are used. If the API
        // client has gone too, the redaction gets an empty list of secrets.
        qCInfo(lcSettings).noquote() << "privacy not loaded:"
                                     << SecretRedaction::forLog(QString::fromUtf8(e.what()),
                                                                api ? api->secretsOf() : QStringList());
    } catch (...) {
        qCInfo(lcSettings) << "privacy not loaded";
    }
}

bool SettingsScreenState::blocked() const
{
    // A double click on a popup's button reaches the page under the modal popup as a second
    // press; nothing beneath an open popup may act on it.
    return m_choiceOpen || m_logoutOpen || m_signingOut;
}

void SettingsScreenState::openPrivacyChoice()
{
    if (blocked())
        return;
    setChoiceOpen(true);
}

void SettingsScreenState::choosePrivacy(bool isPrivate)
{
    // While a save runs the popup shows what is being sent.
    if (!m_choiceOpen || m_saving || isPrivate == m_chosenPrivate)
        return;
    // Only the draft changes; m_isPrivate waits for savePrivacy() to succeed.
    m_chosenPrivate = isPrivate;
    Q_EMIT privacyChoiceChanged();
}

void SettingsScreenState::confirmPrivacy()
{
    if (m_saving || !m_choiceOpen)
        return;
    QCoro::connect(savePrivacy(), this, [] {});
}

// Closing does not cancel a running save: savePrivacy() carries on and still applies its result to
// the confirmed flag.
void SettingsScreenState::closePrivacyChoice()
{
    if (!m_choiceOpen)
        return;
    setChoiceOpen(false);
}

QCoro::Task<> SettingsScreenState::savePrivacy()
{
    if (m_saving || !m_choiceOpen)
        co_return;
    QPointer<SettingsScreenState> self(this);
    QPointer<ApiService> api = m_api;
    // Copied before the wait, because closing the popup meanwhile resets m_chosenPrivate to the
    // confirmed value.
    const bool wanted = m_chosenPrivate;
    setSaving(true);
    // The exception is kept rather than handled in the catch block, so success and failure both
    // pass the self check and clear the saving flag. A missing API client is thrown inside the try
    // to take the same path.
    std::exception_ptr failure;
    try {
        if (!api)
            throw std::runtime_error("no API client");
        co_await api->setUserPrivacy(wanted);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setSaving(false);

    if (failure) {
        const QString text = friendlyError(failure, kPrivacySaveAction);
        qCInfo(lcSettings) << "privacy not saved";
        // If the user closed the popup during the save, the failure is only logged and no message
        // appears.
        if (m_choiceOpen) {
            // The server keeps the earlier value, so the choice goes back to it; the popup
            // stays open for another try.
            setChoiceOpen(true);
            showSnack(text);
        }
        co_return;
    }

    // Saved: the server holds the new value whether or not the popup is still open.
    ++m_privacyEpoch;
    // Must precede setChoiceOpen(false), which copies the confirmed flag into the draft; the other
    // way round the draft would fall back to the old value.
    setPrivate(wanted);
    if (m_choiceOpen)
        setChoiceOpen(false);
    // Turning private fetches the count of waiting requests; turning public sets it to 0 without
    // asking the server.
    if (wanted) {
        co_await refreshRequestCount();
    } else {
        setRequestCount(0);
    }
}

QCoro::Task<> SettingsScreenState::refreshRequestCount()
{
    QPointer<SettingsScreenState> self(this);
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    // savePrivacy() has already raised the epoch when it calls this, so only a further successful
    // save makes this answer stale.
    const int epoch = m_privacyEpoch;
    try {
        const auto requests = co_await api->getFollowRequests();
        // A failed request leaves the previous count in place, as does an answer that arrives
        // after the profile has stopped being private.
        if (!self || epoch != m_privacyEpoch || !m_isPrivate)
            co_return;
        setRequestCount(int(requests.size()));
    } catch (const std::exception &e) {
        qCInfo(lcSettings).noquote() << "follow requests not loaded:"
                                     << SecretRedaction::forLog(QString::fromUtf8(e.what()),
                                                                api ? api->secretsOf() : QStringList());
    } catch (...) {
        qCInfo(lcSettings) << "follow requests not loaded";
    }
}

// ---------------------------------------------------------------------------------------------
// Rows

void SettingsScreenState::openEditProfile()
{
    if (blocked())
        return;
    if (m_navigation)
        m_navigation->push(kEditProfileRoute);
}

void SettingsScreenState::openFollowRequests()
{
    if (blocked())
        return;
    if (m_navigation)
        m_navigation->push(kFollowRequestsRoute);
}

void SettingsScreenState::openSavedReels()
{
    if (blocked())
        return;
    if (m_navigation)
        m_navigation->push(kSavedReelsRoute);
}

// Opens no page; the tap is answered with an info toast only.
void SettingsScreenState::reportProblem()
{
    if (blocked())
        return;
    if (AppToast *toast = screenContext().toast)
        toast->info(QStringLiteral("به‌زودی"));
}

void SettingsScreenState::back()
{
    if (blocked())
        return;
    if (m_navigation)
        m_navigation->pop();
}

// ---------------------------------------------------------------------------------------------
// Sign-out

void SettingsScreenState::openLogoutConfirm()
{
    if (blocked())
        return;
    m_logoutOpen = true;
    Q_EMIT logoutConfirmChanged();
}

void SettingsScreenState::closeLogoutConfirm()
{
    if (!m_logoutOpen)
        return;
    m_logoutOpen = false;
    Q_EMIT logoutConfirmChanged();
}

void SettingsScreenState::confirmLogout()
{
    if (m_signingOut)
        return;
    // Set at once rather than in the queued call, so a second tap before the event loop turns
    // finds m_signingOut true and returns.
    beginSigningOut();
    // Not inside the tap that asked for it: the sign-out takes this screen and its popup away.
    QMetaObject::invokeMethod(this, [this] { QCoro::connect(signOut(), this, [] {}); }, Qt::QueuedConnection);
}

// The awaitable form of confirmLogout(): it shares the same guard but runs signOut() directly, so
// a caller can wait for its end.
QCoro::Task<> SettingsScreenState::logout()
{
    if (m_signingOut)
        co_return;
    beginSigningOut();
    co_await signOut();
}

void SettingsScreenState::beginSigningOut()
{
    // Raised before the confirmation closes, so that blocked() stays true without a gap when
    // m_logoutOpen turns false.
    m_signingOut = true;
    Q_EMIT signingOutChanged();
    closeLogoutConfirm();
}

QCoro::Task<> SettingsScreenState::signOut()
{
    QPointer<SettingsScreenState> self(this);
    // The sign-out takes this screen away (the gate shows the login screen and the navigation
    // stacks are emptied on UserSession::signedOut), so nothing of `this` is used after it.
    // The local part is done before the first suspension; the server is told behind.
    QPointer<UserSession> auth = m_auth;
    // The cache clear is started but not awaited. Its context is the bootstrap object rather than
    // this screen, which may be destroyed before the clearing ends.
    if (m_bootstrap)
        QCoro::connect(ignoringFailure(m_bootstrap->clearCache()), m_bootstrap.data(), [] {});
    if (auth)
        co_await auth->logout();
    // If the screen outlives the sign-out, lowering the flag lets blocked() admit page actions
    // again.
    if (self) {
        m_signingOut = false;
        Q_EMIT signingOutChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Message bar

void SettingsScreenState::showSnack(const QString &text)
{
    // The timer is created with the first message and reused afterwards; as a child of the screen
    // it is destroyed with it.
    if (!m_snackTimer) {
        m_snackTimer = clock()->createTimer(this);
        m_snackTimer->setSingleShot(true);
        connect(m_snackTimer, &ClockTimer::timeout, this, &SettingsScreenState::hideSnack);
    }
    m_snackText = text;
    m_snackVisible = true;
    m_snackTimer->start(kSnackMs);
    Q_EMIT snackChanged();
}

void SettingsScreenState::hideSnack()
{
    // This is also the timer's own slot. Stopping matters when the bar is hidden early, so that no
    // timeout stays pending.
    if (m_snackTimer)
        m_snackTimer->stop();
    if (!m_snackVisible)
        return;
    m_snackVisible = false;
    Q_EMIT snackChanged();
}
