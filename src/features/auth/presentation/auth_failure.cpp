/*
 * Hands sign-in failures to the shared wording of friendlyError().
 */
#include "auth_failure.h"

#include "data/api/error_messages.h"

QString authFailureText(const std::exception_ptr &failure, const QString &actionName)
{
    return friendlyError(failure, actionName);
}
