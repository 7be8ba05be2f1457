#pragma once

#include <QString>

#include <exception>

// Texts the social lists share.
namespace SocialText {

// The error of a load without a signed-in user.
inline QString notSignedIn()
{
    return QStringLiteral("وارد نشده‌اید");
}

// A failure's own text with its first "ApiException: " taken out, as the error states show it.
inline QString failureText(const std::exception &e)
{
    QString text = QString::fromUtf8(e.what());
    const int at = int(text.indexOf(QLatin1String("ApiException: ")));
    if (at >= 0)
        text.remove(at, 14);
    return text;
}

} // namespace SocialText
