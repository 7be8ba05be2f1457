/*
 * Keeps the typed fields of a request form and sends them through a coroutine. submit() trims and
 * checks the input and raises the sending flag; send() awaits the API call, lowers the flag and
 * reports the outcome by toast, with closeRequested on success. The sending and closed flags
 * together decide whether a submit may start and whether its answer is still heard.
 */
#include "request_form_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "foundation/detached.h"
#include "presentation/kit/app_toast.h"

#include <QPointer>

#include <optional>

namespace {

const QString kRequestActionName = QStringLiteral("ثبت درخواست");
const QString kSentText = QStringLiteral("درخواست شما ثبت شد");

} // namespace

RequestFormState::RequestFormState(QObject *parent)
    : ScreenState(parent)
{
}

RequestFormState::RequestFormState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
{
}

RequestFormState::~RequestFormState() = default;

void RequestFormState::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void RequestFormState::setYear(const QString &year)
{
    if (m_year == year)
        return;
    m_year = year;
    Q_EMIT yearChanged();
}

void RequestFormState::setDescription(const QString &description)
{
    if (m_description == description)
        return;
    m_description = description;
    Q_EMIT descriptionChanged();
}

void RequestFormState::setType(const QString &type)
{
    if (m_type == type || (type != kMovie && type != kSeries))
        return;
    m_type = type;
    Q_EMIT typeChanged();
}

void RequestFormState::setSending(bool sending)
{
    if (m_sending == sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

void RequestFormState::submit()
{
    if (m_sending || m_closed)
        return;
    const QString title = m_title.trimmed();
    // A blank title is no request; the form says nothing and waits.
    if (title.isEmpty())
        return;
    // Raised before the coroutine starts, so a second submit() during the await stops at the first
    // check.
    setSending(true);
    // The year need not be a number: the server keeps what was typed.
    runDetached(send(title, m_type, m_description.trimmed(), m_year.trimmed()));
}

// The texts are taken by value and live in the coroutine's frame, so typing during the await
// cannot change what is sent.
QCoro::Task<> RequestFormState::send(QString title, QString type, QString description, QString year)
{
    // The form, client or toast may be destroyed during the await; a QPointer then turns null, so
    // `self` is tested before any member is touched.
    QPointer<RequestFormState> self(this);
    QPointer<ApiService> api = screenContext().api();
    QPointer<AppToast> toast = screenContext().toast;
    const std::optional<qint64> user = screenContext().userId();
    QString failure;
    if (!api || !user) {
        // Nobody signed in (or no client): told like any other failed request.
        failure = friendlyError(std::exception_ptr(), kRequestActionName);
    } else {
        try {
            co_await api->createRequest(*user, title, type, description, year);
        } catch (...) {
            failure = friendlyError(std::current_exception(), kRequestActionName);
        }
    }
    if (!self || m_closed)
        co_return;
    setSending(false);
    // A null text stands for success; it is set only on the failing paths.
    if (!failure.isNull()) {
        if (toast)
            toast->error(failure);
        co_return;
    }
    // A slot may delete the form here, so only the local `toast` is used afterwards.
    Q_EMIT closeRequested();
    if (toast)
        toast->success(kSentText);
}
