#pragma once

#include <QString>

#include <exception>

// The sentences shown when the home data cannot be loaded. A failure is judged by its text
// form: the API client's errors read "ApiException: " followed by the Persian message meant for
// the user; transfer failures carry the network layer's own wording.
namespace home_errors {

QString friendlyNetworkError(const QString &failureText);
// The same for a caught failure; something that is not a std::exception has no text.
QString friendlyNetworkError(const std::exception_ptr &failure);

} // namespace home_errors
