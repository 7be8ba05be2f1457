#pragma once

#include "data/api/api_exception.h"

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
    return ApiException::shownText(e);
}

} // namespace SocialText
