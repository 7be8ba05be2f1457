#pragma once

#include "dev_server.h"

#include <algorithm>

namespace nivra::test {

// Every request the server logged (of `action`, or of any action) has had its answer sent.
// A screen that reloads its parts reflows as each answer lands: click once this holds.
inline bool allAnswered(const devserver::DevServer &server, const QString &action = {})
{
    const QList<devserver::LoggedRequest> sent = action.isEmpty() ? server.requestLog() : server.requestsFor(action);
    return std::all_of(sent.cbegin(), sent.cend(), [](const devserver::LoggedRequest &r) { return r.status != 0; });
}

} // namespace nivra::test
