// App links as the system hands them over: a command-line argument or a text from a second
// start, read into a route (a title, a reel, a watch-party room, a user) or refused.
//
// Input: the link text (UTF-8). It is read the way the link service reads it (trimmed, strict
// URL parsing) and once more leniently, against the build's hosts and against none.

#include "fuzz_support.h"

#include "features/app_links/domain/deep_link_route.h"

#include <QUrl>

namespace {

void readLink(const QUrl &link, const DeepLinkHosts &hosts)
{
    QString why;
    const std::optional<DeepLinkRoute> route = DeepLinkParser::parse(link, hosts, &why);
    Q_UNUSED(DeepLinkParser::forLog(link));
    Q_UNUSED(DeepLinkParser::pathSegments(link));
    if (!route)
        return;
    Q_UNUSED(route->toString());
    // A room or a user always names one; a numeric link never carries a slug.
    if (route->type == QLatin1String("watch") || route->type == QLatin1String("user")) {
        if (!route->slug || route->slug->isEmpty())
            Fuzz::fail("a room or user link without its name", link.toString());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Q_UNUSED(DeepLinkParser::looksLikeLink(text));
    static const DeepLinkHosts build = DeepLinkHosts::fromBuild();
    static const DeepLinkHosts none;
    const QUrl strict(text.trimmed(), QUrl::StrictMode);
    readLink(strict, build);
    readLink(strict, none);
    readLink(QUrl(text, QUrl::TolerantMode), build);
    return 0;
}
