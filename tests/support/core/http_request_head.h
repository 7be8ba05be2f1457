#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

namespace nivra::test {

// The head of one HTTP request, as the small loopback servers of the tests read it.
struct HttpRequestHead
{
    QByteArray requestLine; // "GET /path HTTP/1.1"
    QByteArray method;
    QByteArray target; // path and query as sent
    QHash<QByteArray, QByteArray> headers; // names in lower case, values trimmed
    qsizetype size = 0; // bytes of the head, the blank line after it included
};

// Reads the head at the start of `buffer`; nothing while its blank line has not arrived.
inline std::optional<HttpRequestHead> parseRequestHead(const QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    HttpRequestHead head;
    head.size = end + 4;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    head.requestLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = head.requestLine.split(' ');
    head.method = parts.value(0);
    head.target = parts.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            head.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return head;
}

} // namespace nivra::test
