/*
 * Keeps what the user writes and rates, then posts it as a new comment or a reply. The setters
 * store a value and signal only real changes, except for the parent id. submit checks text,
 * services, account and title in that order, then starts run, a coroutine that awaits the request
 * and reports back through toasts and signals. The submitting flag spans that whole time and
 * blocks a second post.
 */
#include "comment_composer_state.h"

#include "comments_tab_state.h"
#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "features/title/domain/comment.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "title_environment.h"

CommentComposerState::CommentComposerState(QObject *parent)
    : QObject(parent)
{
}

void CommentComposerState::setTab(CommentsTabState *tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT configChanged();
}

// Marks the services as given, which stops submit from replacing them with the tab's.
void CommentComposerState::setServices(ApiService *api, AppToast *toast, std::function<std::optional<qint64>()> currentUserId,
                                       qint64 titleId)
{
    m_ownServices = true;
    m_api = api;
    m_toast = toast;
    m_currentUserId = std::move(currentUserId);
    m_titleId = titleId;
}

QVariant CommentComposerState::parentCommentIdValue() const
{
    return m_parentId ? QVariant(*m_parentId) : QVariant();
}

// An invalid, null or non-numeric value clears the reply target. An id below 1 is stored, but
// replyMode still reads false for it.
void CommentComposerState::setParentCommentIdValue(const QVariant &value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    m_parentId = value.isValid() && !value.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
    Q_EMIT configChanged();
}

void CommentComposerState::setReplyToName(const QString &name)
{
    if (m_replyToName == name)
        return;
    m_replyToName = name;
    Q_EMIT configChanged();
}

QString CommentComposerState::heading() const
{
    return replyMode() ? PersianUtils::sentence(QStringLiteral("پاسخ به %1"), {m_replyToName}) : QStringLiteral("نظر بنویسید");
}

QString CommentComposerState::sendLabel() const
{
    return replyMode() ? QStringLiteral("ارسال پاسخ") : QStringLiteral("ثبت نظر");
}

void CommentComposerState::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    // hasText has its own signal, sent only when the trimmed text turns empty or stops being so,
    // not on each keystroke. Blanks alone do not count.
    const bool has = !text.trimmed().isEmpty();
    if (has != m_hasText) {
        m_hasText = has;
        Q_EMIT hasTextChanged();
    }
}

void CommentComposerState::setHasSpoiler(bool on)
{
    if (m_hasSpoiler == on)
        return;
    m_hasSpoiler = on;
    Q_EMIT spoilerChanged();
}

QVariantList CommentComposerState::criteria() const
{
    return {m_criteria[0], m_criteria[1], m_criteria[2], m_criteria[3]};
}

QStringList CommentComposerState::criteriaLabels() const
{
    return CommentRating::kCriteria;
}

int CommentComposerState::overall() const
{
    return CommentRating::overall(m_criteria);
}

void CommentComposerState::setCriterion(int index, int value)
{
    // The bounds match the four-element array and must be checked before the cast, which would
    // turn -1 into a huge index.
    if (index < 0 || index > 3)
        return;
    // Out-of-range values are pulled in, not refused: 12 becomes 10.
    value = std::clamp(value, 0, 10);
    if (m_criteria[size_t(index)] == value)
        return;
    m_criteria[size_t(index)] = value;
    Q_EMIT ratingChanged();
}

// Checks only the star, 0 to 4; setCriterion checks the criterion index.
void CommentComposerState::tapStar(int criterion, int star, bool rightHalf)
{
    if (star < 0 || star > 4)
        return;
    setCriterion(criterion, CommentRating::tapValue(star, rightHalf));
}

QString CommentComposerState::summaryText(int value) const
{
    return CommentRating::summaryText(value);
}

void CommentComposerState::setSubmitting(bool on)
{
    if (m_submitting == on)
        return;
    m_submitting = on;
    Q_EMIT submittingChanged();
}

void CommentComposerState::submit()
{
    if (!m_hasText || m_submitting)
        return;
    // Read again on every submit, so the post uses the account and title the tab has at that
    // moment.
    if (!m_ownServices && m_tab) {
        const TitleEnvironment env = m_tab->environment();
        m_api = env.api;
        m_toast = env.toast;
        m_currentUserId = env.currentUserId;
        m_titleId = m_tab->titleId();
    }
    // Calling an empty std::function would throw, so an unset one counts as signed out.
    const std::optional<qint64> user = m_currentUserId ? m_currentUserId() : std::nullopt;
    if (!user) {
        // Nothing is lost: the sheet stays with its text and says why nothing was sent.
        if (m_toast)
            m_toast->info(kSignInText);
        return;
    }
    // A reply needs only its parent's id; a new comment without a title has nowhere to go, so the
    // sheet is just asked to close.
    if (!replyMode() && m_titleId < 1) {
        Q_EMIT closeRequested();
        return;
    }
    // Must come before run, which starts at once and can finish before it returns; set afterwards,
    // the flag would stay on.
    setSubmitting(true);
    // Dropping the task does not cancel the coroutine; it goes on by itself.
    QCoro::Task<> task = run(*user, m_text.trimmed());
    Q_UNUSED(task)
}

QCoro::Task<> CommentComposerState::run(qint64 userId, QString text)
{
    // The composer can be destroyed while the request is pending, so members may be touched after
    // the await only once this pointer is checked.
    QPointer<CommentComposerState> self(this);
    QPointer<ApiService> api = m_api;
    QPointer<AppToast> toast = m_toast;
    QString failure;
    if (!api) {
        failure = friendlyError(QString(), QStringLiteral("ثبت نظر"));
    } else {
        try {
            // Members used as arguments are read before the coroutine suspends, so later edits do
            // not alter the running request. A reply sends neither rating nor spoiler mark.
            if (replyMode()) {
                co_await api->replyComment(*m_parentId, text);
            } else {
                co_await api->addComment(userId, m_titleId, text, m_hasSpoiler, CommentRating::serverRating(m_criteria));
            }
        } catch (...) {
            failure = friendlyError(std::current_exception(), QStringLiteral("ثبت نظر"));
        }
    }
    // self is tested first because m_closed lives in the object. From here a closed sheet gets no
    // toast and no reload, whatever the outcome.
    if (!self || m_closed)
        co_return;
    setSubmitting(false);
    // Null, not merely empty, stands for success. On failure the text and rating stay untouched
    // for another try.
    if (!failure.isNull()) {
        if (toast)
            toast->error(failure);
        co_return;
    }
    Q_EMIT closeRequested();
    Q_EMIT posted();
    if (m_tab)
        m_tab->reloadAfterChange();
    if (toast)
        toast->success(kPostedText);
}
