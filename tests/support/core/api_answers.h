#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class ApiService;
class QNetworkAccessManager;

namespace nivra::test {

// Watches the requests of one ApiService by action (the `action` query parameter), so that a
// test showing that something did not happen waits on the answer or the request that would
// show it instead of pausing for a while. The code waiting on a reply resumes within its
// finished signal or in a call queued from it: after count() has moved, runQueuedCalls() lets
// that code finish; a request is sent as soon as the code asking for it runs.
class ApiAnswers : public QObject
{
public:
    explicit ApiAnswers(ApiService *api);
    // Answers of `action` received since the watch began (failures included).
    [[nodiscard]] int count(const QString &action) const { return m_counts.value(action); }
    // Requests of `action` sent since the watch began: the answered ones and those on their way.
    [[nodiscard]] int sent(const QString &action) const;

private:
    QPointer<QNetworkAccessManager> m_nam;
    QHash<QString, int> m_counts;
};

} // namespace nivra::test
