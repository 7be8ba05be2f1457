/*
 * Runs the sign-up form, from typing to the created account. An edit of the username is tested
 * locally first, and a name that passes is put to the server after a delay; only the answer
 * "available" lets canRegister() open the way to registerTask(). The generation number ties each
 * answer to the edit that asked for it. Both coroutines guard against the screen disappearing
 * while they wait.
 */
#include "register_state.h"

#include "data/session/auth_provider.h"
#include "foundation/clock.h"
#include "presentation/kit/app_toast.h"
#include "services/app_services.h"
#include "auth_failure.h"
#include "auth_gate_state.h"

#include "data/api/api_service.h"

#include <QRegularExpression>

namespace {

// The status is one of these four strings or empty, and empty means no verdict: nothing typed, or
// a check that could not be completed.
const QString kChecking = QStringLiteral("checking");
const QString kAvailable = QStringLiteral("available");
const QString kTaken = QStringLiteral("taken");
const QString kInvalid = QStringLiteral("invalid");

// The name exactly as registration sends it.
QString normalizedUsername(const QString &text)
{
    return text.trimmed().toLower();
}

} // namespace

RegisterState::RegisterState(QObject *parent)
    : ScreenState(parent)
{
}

RegisterState::RegisterState(AuthProvider *auth, Clock *clock, UsernameChecker checker, QObject *parent)
    : ScreenState(parent)
    , m_auth(auth)
    , m_clock(clock)
    , m_checker(std::move(checker))
{
}

RegisterState::~RegisterState() = default;

void RegisterState::componentComplete()
{
    start();
}

void RegisterState::started()
{
    const ScreenContext &ctx = screenContext();
    // An object given to the constructor takes precedence over the context's, here and for the
    // clock and checker below.
    if (!m_auth)
        m_auth = qobject_cast<AuthProvider *>(ctx.session());
    if (AppServices *services = ctx.services) {
        if (!m_clock)
            m_clock = services->clock();
        if (!m_checker) {
            // The checker may be called after the client is destroyed; the guarded pointer turns
            // that into an exception, which checkUsername() catches.
            QPointer<ApiService> api = services->api();
            m_checker = [api](const QString &name) -> QCoro::Task<QJsonObject> {
                if (!api)
                    throw std::runtime_error("no API client");
                co_return co_await api->checkUsername(name);
            };
        }
    }
}

int RegisterState::strengthOf(const QString &password)
{
    bool upper = false;
    bool lower = false;
    bool digit = false;
    // Only ASCII letters and digits set these flags; other characters count towards the length
    // alone.
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        upper = upper || (u >= u'A' && u <= u'Z');
        lower = lower || (u >= u'a' && u <= u'z');
        digit = digit || (u >= u'0' && u <= u'9');
    }
    const qsizetype length = password.size(); // UTF-16 code units
    // The tests run from weakest to strongest and the last match wins: "abc123" gives 1,
    // "abcdefg1" gives 2 and "Abcdefg1" gives 3, while "12345678" stays at 1 for want of a letter.
    int strength = 0;
    if (length >= 6)
        strength = 1;
    if (length >= 8 && (upper || lower))
        strength = 2;
    if (length >= 8 && upper && lower && digit)
        strength = 3;
    return strength;
}

QString RegisterState::strengthLabelOf(int strength)
{
    switch (strength) {
    case 1:
        return QStringLiteral("ضعیف");
    case 2:
        return QStringLiteral("متوسط");
    case 3:
        return QStringLiteral("قوی");
    default:
        return {};
    }
}

QColor RegisterState::strengthColorOf(int strength)
{
    switch (strength) {
    case 1:
        return QColor(0xFFFF453AU);
    case 2:
        return QColor(0xFFFFD60AU);
    case 3:
        return QColor(0xFF34D058U);
    default:
        return QColor(0xFF222222U);
    }
}

QColor RegisterState::statusColorOf(const QString &status)
{
    if (status == kAvailable)
        return QColor(0xFF34D058U);
    if (status == kTaken)
        return QColor(0xFFFF453AU);
    // Grey covers the checking, invalid and empty states alike.
    return QColor(0xFF666666U);
}

void RegisterState::setGate(AuthGateState *gate)
{
    if (gate == m_gate)
        return;
    m_gate = gate;
    Q_EMIT gateChanged();
}

void RegisterState::setUsername(const QString &text)
{
    if (text == m_username)
        return;
    m_username = text;
    onUsernameChanged();
}

void RegisterState::setDisplayName(const QString &text)
{
    if (text == m_displayName)
        return;
    m_displayName = text;
    Q_EMIT formChanged();
}

void RegisterState::setContact(const QString &text)
{
    if (text == m_contact)
        return;
    m_contact = text;
    Q_EMIT formChanged();
}

void RegisterState::setPassword(const QString &text)
{
    if (text == m_password)
        return;
    m_password = text;
    // Updated before the signal, so whoever reads the strength on formChanged gets the value for
    // the new password.
    m_strength = strengthOf(text);
    Q_EMIT formChanged();
}

void RegisterState::setConfirmPassword(const QString &text)
{
    if (text == m_confirm)
        return;
    m_confirm = text;
    Q_EMIT formChanged();
}

void RegisterState::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    Q_EMIT formChanged();
}

void RegisterState::toggleConfirmHidden()
{
    m_confirmHidden = !m_confirmHidden;
    Q_EMIT formChanged();
}

void RegisterState::backToLogin()
{
    if (m_gate)
        m_gate->backToLogin();
}

void RegisterState::setStatus(const QString &status, const QString &message)
{
    m_status = status;
    m_statusMessage = message;
    Q_EMIT formChanged();
}

void RegisterState::ensureTimer()
{
    if (m_checkTimer)
        return;
    if (!m_clock)
        m_clock = Clock::system();
    m_checkTimer = m_clock->createTimer(this);
    m_checkTimer->setSingleShot(true);
    // The name and generation are read when the timer fires. They still belong to the edit that
    // started it, because every later edit stops the timer first.
    connect(m_checkTimer, &ClockTimer::timeout, this, [this] {
        QCoro::connect(checkUsername(m_username, m_generation), this, [] {});
    });
}

void RegisterState::onUsernameChanged()
{
    // Every change makes any pending check and any answer still on its way stale.
    ++m_generation;
    // Needed because the early returns below never restart the timer: without the stop, a check
    // scheduled for the previous text would fire for an empty or invalid one.
    if (m_checkTimer)
        m_checkTimer->stop();
    setStatus({}, {});

    const QString text = m_username;
    if (text.isEmpty())
        return;
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_]+$"));
    // The untrimmed text is matched, so a leading space makes the name invalid.
    if (!allowed.match(text).hasMatch()) {
        setStatus(kInvalid, QStringLiteral("فقط حروف انگلیسی، اعداد و _ مجاز است"));
        return;
    }
    if (text.size() < 3) {
        setStatus(kInvalid, QStringLiteral("حداقل ۳ کاراکتر"));
        return;
    }
    setStatus(kChecking, QStringLiteral("در حال بررسی..."));
    ensureTimer();
    m_checkTimer->start(kCheckDelayMs);
}

// The name is taken by value, so the coroutine keeps its own copy while m_username changes during
// the wait.
QCoro::Task<> RegisterState::checkUsername(QString name, quint64 generation)
{
    QPointer<RegisterState> self(this);
    if (!m_checker) {
        setStatus({}, {});
        co_return;
    }
    ++m_checksSent;
    try {
        // "Ali_1" is asked about as "ali_1", the same form registerTask() sends, so the answer
        // applies to the name being registered.
        const QJsonObject answer = co_await m_checker(normalizedUsername(name));
        // Gone, or the text changed while the question was on its way.
        if (!self || generation != m_generation)
            co_return;
        const QJsonValue available = answer.value(QStringLiteral("available"));
        // Anything but a boolean true counts as taken, a missing field included.
        if (available.isBool() && available.toBool())
            setStatus(kAvailable, QStringLiteral("نام کاربری آزاد است"));
        else
            setStatus(kTaken, QStringLiteral("این نام کاربری قبلاً گرفته شده"));
    } catch (...) {
        // A late failure must not wipe the status of a newer edit.
        if (!self || generation != m_generation)
            co_return;
        // With the status empty canRegister() stays false; the next edit of the name can start
        // another check.
        setStatus({}, {});
    }
}

bool RegisterState::canRegister() const
{
    // The status can be relied on here because every username edit resets it. Passwords are
    // compared untrimmed, so a trailing space in one of them counts as a difference.
    return !m_username.trimmed().isEmpty() && !m_displayName.trimmed().isEmpty() && !m_contact.trimmed().isEmpty()
        && !m_password.isEmpty() && m_password == m_confirm && m_status == kAvailable && !m_loading;
}

void RegisterState::registerAccount()
{
    if (!canRegister())
        return;
    QCoro::connect(registerTask(), this, [] {});
}

QCoro::Task<> RegisterState::registerTask()
{
    if (!canRegister())
        co_return;
    QPointer<RegisterState> self(this);
    // Copied out because this object may be gone after the wait, when m_gate can no longer be
    // read.
    QPointer<AuthGateState> gate = m_gate;
    // Set before the first wait, so a second call meanwhile is turned away by canRegister().
    m_loading = true;
    Q_EMIT formChanged();
    std::exception_ptr failure;
    try {
        if (!m_auth)
            throw std::runtime_error("sign-in is not available");
        co_await m_auth->registerUser(m_contact.trimmed(), m_displayName.trimmed(), m_password,
                                      normalizedUsername(m_username));
        // The gate swaps this screen out as soon as the new user is stored; its success
        // action still has to run (it leaves the register form and starts the home load).
        if (gate)
            gate->onRegisterSuccess();
    } catch (...) {
        // Kept for later, since reporting it uses members and must follow the check that this
        // object still exists.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = authFailureText(failure, QStringLiteral("ثبت‌نام"));
        if (AppToast *toast = screenContext().toast)
            toast->error(text);
        Q_EMIT failed(text);
    } else {
        Q_EMIT registered();
    }
    // Cleared after the result signals, so directly connected slots still see the form as busy.
    m_loading = false;
    Q_EMIT formChanged();
}
