#pragma once

#include <QString>

#include <exception>

// The sentence an error toast of the sign-in screens shows for a failure of `actionName`.
QString authFailureText(const std::exception_ptr &failure, const QString &actionName);
