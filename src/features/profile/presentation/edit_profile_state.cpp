/*
 * Holds the edit form's name, username, bio and picked photo, checks the username and saves the
 * lot. started comes first: it copies the session's values, creates the debounce timer and starts
 * a server refresh that fills blank fields. Username edits run through onUsernameChanged, which
 * sets a status at once and leaves the lookup for a valid name to the timer. save hands trimmed
 * copies to runSave, which pops the page on success. The coroutines can outlast this object, so
 * each holds a QPointer to it and tests that after awaiting.
 */
#include "edit_profile_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/session/user_session.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"

#include <QFile>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kIdle = QStringLiteral("idle");
const QString kChecking = QStringLiteral("checking");
const QString kAvailable = QStringLiteral("available");
const QString kTaken = QStringLiteral("taken");
const QString kInvalid = QStringLiteral("invalid");
const QString kSaveAction = QStringLiteral("ذخیره‌ی پروفایل");

// Expects trimmed text. "ab" fails on length, "ab-c" on the hyphen, and "ab_1" passes; letters
// outside a-z and A-Z fail as well.
bool validUsername(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_]+$"));
    return name.size() >= 3 && pattern.match(name).hasMatch();
}

} // namespace

EditProfileState::EditProfileState(QObject *parent)
    : ScreenState(parent)
{
}

EditProfileState::EditProfileState(ScreenContext context, Clock *clock, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_clock(clock)
{
}

EditProfileState::~EditProfileState()
{
    // Left without a successful save: the crop is nobody's any more.
    dropPickedAvatar();
}

QString EditProfileState::ruleText()
{
    return QStringLiteral("نام کاربری باید حداقل ۳ نویسه و فقط شامل حروف انگلیسی، عدد و زیرخط باشد.");
}

void EditProfileState::started()
{
    UserSession *session = screenContext().session();
    if (session) {
        // The initial values set no status and send no lookup.
        m_displayName = session->displayName().value_or(QString());
        m_username = session->username().value_or(QString());
        // The stored bio stays whole, however long the server let it be: only typing is held
        // to the limit, so a user who changes just the photo saves the bio as it was.
        m_bio = session->bio().value_or(QString());
        connect(session, &UserSession::changed, this, &EditProfileState::avatarChanged);
        Q_EMIT displayNameChanged();
        Q_EMIT usernameChanged();
        Q_EMIT bioChanged();
        Q_EMIT avatarChanged();
    }
    // A clock given to the constructor wins over the one in the context.
    if (Clock *clock = m_clock ? m_clock.data() : screenContext().clock()) {
        m_debounce = clock->createTimer(this);
        m_debounce->setSingleShot(true);
        // m_pending is read when the timer fires, not when it is started, so the lookup takes the
        // latest valid name.
        connect(m_debounce, &ClockTimer::timeout, this, [this] { runDetached(checkAvailability(m_pending)); });
    }
    runDetached(syncFromServer());
}

QCoro::Task<> EditProfileState::syncFromServer()
{
    QPointer<EditProfileState> self(this);
    QPointer<UserSession> session = screenContext().session();
    if (!session)
        co_return;
    co_await session->refreshProfile();
    // The await may outlast the page or the session, so both are tested again before either is
    // used.
    if (!self || !session)
        co_return;
    // Only an empty field takes the server's value: what the user typed meanwhile stays.
    const auto fill = [](const QString &field, const std::optional<QString> &value) {
        // A field holding only spaces counts as empty, and a blank server value never replaces
        // anything.
        return field.trimmed().isEmpty() && value && !value->trimmed().isEmpty();
    };
    if (fill(m_bio, session->bio())) {
        // Assigned directly because setBio would cut a stored bio that is over the limit.
        m_bio = *session->bio();
        Q_EMIT bioChanged();
    }
    if (fill(m_displayName, session->displayName()))
        setDisplayName(*session->displayName());
    // Unlike the direct assignment in started, the setter also runs the username check on the
    // filled name.
    if (fill(m_username, session->username()))
        setUsername(*session->username());
    Q_EMIT syncFinished();
}

void EditProfileState::setDisplayName(const QString &name)
{
    if (m_displayName == name)
        return;
    m_displayName = name;
    Q_EMIT displayNameChanged();
}

void EditProfileState::setUsername(const QString &username)
{
    if (m_username == username)
        return;
    m_username = username;
    Q_EMIT usernameChanged();
    onUsernameChanged();
}

void EditProfileState::usernameTouched()
{
    onUsernameChanged();
}

void EditProfileState::onUsernameChanged()
{
    const QString u = m_username.trimmed();
    if (m_lastChecked && u == *m_lastChecked)
        return;
    if (u.isEmpty()) {
        setStatus(kIdle, {});
        return;
    }
    if (validUsername(u)) {
        setStatus(kChecking, {});
        // Each valid edit overwrites this: "ali" followed by "alice" before the timeout looks up
        // "alice".
        m_pending = u;
        if (m_debounce)
            m_debounce->start(kUsernameDebounceMs);
        return;
    }
    // A pending lookup still goes out; its answer is dropped as the field no longer holds its name.
    setStatus(kInvalid, u.size() < 3 ? QStringLiteral("حداقل ۳ نویسه") : QStringLiteral("فقط حروف انگلیسی، عدد و زیرخط"));
}

// The name is taken by value, so the coroutine keeps its own copy while m_pending moves on with
// further typing.
QCoro::Task<> EditProfileState::checkAvailability(QString name)
{
    QPointer<EditProfileState> self(this);
    QPointer<ApiService> api = screenContext().api();
    std::optional<QJsonObject> answer;
    try {
        if (api)
            answer = co_await api->checkUsername(name);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!answer) {
        setStatus(kIdle, {});
    } else if (m_username.trimmed() == name) {
        // Recorded only when an answer arrives for the name still in the field, so a failed lookup
        // does not mark its name as checked.
        m_lastChecked = name;
        const QJsonValue available = answer->value(QStringLiteral("available"));
        // Anything but a JSON true counts as taken, including a missing key or a value of another
        // type.
        if (available.isBool() && available.toBool())
            setStatus(kAvailable, QStringLiteral("نام کاربری آزاد است"));
        else
            setStatus(kTaken, QStringLiteral("نام کاربری قبلاً گرفته شده"));
    }
    Q_EMIT usernameCheckEnded();
}

void EditProfileState::setStatus(const QString &status, const QString &message)
{
    // An empty message is stored as no value, which makes usernameLine fall back to the rule text.
    const std::optional<QString> msg = message.isEmpty() ? std::nullopt : std::optional<QString>(message);
    if (m_status == status && m_message == msg)
        return;
    m_status = status;
    m_message = msg;
    Q_EMIT usernameStatusChanged();
}

QString EditProfileState::usernameLine() const
{
    return m_message.value_or(ruleText());
}

void EditProfileState::setBio(const QString &bio)
{
    // Typing may shorten a stored bio that is over the limit, never lengthen it; a bio within
    // the limit grows to the limit and no further.
    QString kept = bio;
    // Taking a limit of 10 as an example: with 14 characters stored, a text of 15 is refused and
    // one of 13 is accepted; with 8 stored, a pasted 12 is cut to its first 10.
    if (bio.size() > kBioLimit && bio.size() > m_bio.size())
        kept = m_bio.size() >= kBioLimit ? m_bio : bio.left(kBioLimit);
    if (m_bio == kept) {
        // The field may hold more than was kept: it is told to show the kept text.
        if (bio != kept)
            Q_EMIT bioChanged();
        return;
    }
    m_bio = kept;
    Q_EMIT bioChanged();
}

QString EditProfileState::bioCounter() const
{
    return QStringLiteral("%1/%2").arg(m_bio.size()).arg(kBioLimit);
}

QString EditProfileState::avatarSource() const
{
    // A crop not yet saved takes precedence over the session's avatar, and its path becomes a file
    // URL.
    if (!m_pickedAvatar.isEmpty())
        return QUrl::fromLocalFile(m_pickedAvatar).toString();
    UserSession *session = screenContext().session();
    if (!session)
        return {};
    const std::optional<QString> avatar = session->avatar();
    if (!avatar || avatar->isEmpty())
        return {};
    if (AppServices *services = screenContext().services)
        return services->server().absoluteMediaUrl(*avatar);
    return *avatar;
}

QString EditProfileState::avatarLetter() const
{
    UserSession *session = screenContext().session();
    return session ? session->initial() : UserSession::initialOf(std::nullopt, std::nullopt);
}

void EditProfileState::setPickedAvatar(const QString &path)
{
    // This test must come before the drop: setting the same path again would otherwise delete the
    // very file being kept.
    if (path == m_pickedAvatar)
        return;
    dropPickedAvatar();
    m_pickedAvatar = path;
    Q_EMIT avatarChanged();
}

// The picked file belongs to this object, so dropping it deletes it from disk. No signal is sent
// from here; callers that stay alive emit avatarChanged themselves.
void EditProfileState::dropPickedAvatar()
{
    if (!m_pickedAvatar.isEmpty())
        QFile::remove(m_pickedAvatar);
    m_pickedAvatar.clear();
}

void EditProfileState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
}

void EditProfileState::save()
{
    // A second save during a running one, or a save without a user id, does nothing and emits no
    // saveFinished.
    if (m_saving || !screenContext().userId())
        return;
    setSaving(true);
    // The values are copied here, so edits made during the request do not change what is sent.
    runDetached(runSave(m_displayName.trimmed(), m_username.trimmed(), m_bio.trimmed(), m_pickedAvatar));
}

QCoro::Task<> EditProfileState::runSave(QString name, QString username, QString bio, QString avatar)
{
    QPointer<EditProfileState> self(this);
    QPointer<ApiService> api = screenContext().api();
    QPointer<UserSession> session = screenContext().session();
    QString failure;
    if (!api) {
        failure = friendlyError(std::exception_ptr(), kSaveAction);
    } else {
        try {
            co_await api->updateProfile(bio, name, username, avatar);
            if (self && session)
                co_await session->refreshProfile();
        } catch (...) {
            failure = friendlyError(std::current_exception(), kSaveAction);
        }
    }
    if (!self)
        co_return;
    // Cleared before saveFinished on both outcomes, so a handler of that signal can already start
    // another save.
    setSaving(false);
    AppToast *toast = screenContext().toast;
    if (!failure.isNull()) {
        if (toast)
            toast->error(failure);
        Q_EMIT saveFinished(false);
        co_return;
    }
    // Uploaded: the temporary crop has served its purpose.
    if (!avatar.isEmpty() && avatar == m_pickedAvatar) {
        // avatar is the path as it was when the save began. If a different photo was picked
        // meanwhile, the paths differ and the new crop is kept.
        dropPickedAvatar();
        Q_EMIT avatarChanged();
    }
    if (toast)
        toast->info(QStringLiteral("تغییرات ذخیره شد"), 3000);
    Q_EMIT saveFinished(true);
    if (NavigationProvider *nav = screenContext().navigation())
        nav->pop();
}

void EditProfileState::cancel()
{
    if (NavigationProvider *nav = screenContext().navigation())
        nav->pop();
}

void EditProfileState::changeContact()
{
    if (AppToast *toast = screenContext().toast)
        toast->info(QStringLiteral("به زودی"));
}
