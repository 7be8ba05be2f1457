/*
 * Turns a caught exception into text for the user, with the wording chosen at compile time by
 * which of two optional headers the include path offers.
 */
#include "auth_failure.h"

#if __has_include("core/utils/error_messages.h")
#include "core/utils/error_messages.h"
#define NIVRA_HAVE_FRIENDLY_ERROR 1
#else
#define NIVRA_HAVE_FRIENDLY_ERROR 0
#endif
#if __has_include("data/services/api_exception.h")
#include "data/services/api_exception.h"
#define NIVRA_HAVE_API_EXCEPTION 1
#else
#define NIVRA_HAVE_API_EXCEPTION 0
#endif

QString authFailureText(const std::exception_ptr &failure, const QString &actionName)
{
#if NIVRA_HAVE_FRIENDLY_ERROR
    return friendlyError(failure, actionName);
#else
    Q_UNUSED(actionName)
    try {
        // Throwing it again lets the handlers pick by type; `failure` must hold an exception.
        std::rethrow_exception(failure);
#if NIVRA_HAVE_API_EXCEPTION
    } catch (const ApiException &e) {
        return e.message();
#endif
    } catch (...) {
    }
    return QStringLiteral("خطایی رخ داد. لطفاً دوباره تلاش کنید.");
#endif
}
