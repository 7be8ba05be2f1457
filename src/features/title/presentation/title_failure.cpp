/*
 * Turns an exception into the text shown to the user, preferring an ApiException's message and
 * dropping one leading "ApiException: ".
 */
#include "title_failure.h"

#include "data/api/api_exception.h"

QString titleFailureText(const std::exception &failure)
{
    QString text;
    if (const auto *api = dynamic_cast<const ApiException *>(&failure))
        text = api->message();
    else
        text = QString::fromUtf8(failure.what());
    const QString prefix = QStringLiteral("ApiException: ");
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}
