#pragma once

#include <QString>

#include <exception>

// The text a section shows for a failure: the server's or the fixed Persian message of an
// ApiException, else the failure's own text, without a leading "ApiException: ".
QString titleFailureText(const std::exception &failure);
