#pragma once

// Small readers and writers that the action files of ApiService (api_*.cpp) share. Internal to
// data/api: nothing outside this folder includes it.

#include <QJsonValue>
#include <QString>

#include <optional>

namespace ApiActionHelpers {

// An id as a request parameter: plain decimal digits.
QString idText(qint64 v);

// An integer from an integer value, else from its text form; absent when unparsable.
std::optional<qint64> integerOf(const QJsonValue &v);

} // namespace ApiActionHelpers
