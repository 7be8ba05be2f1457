// The comment record as the server's list of a title's comments gives it: ids and counts as
// numbers or text, flags as 1 or true, replies nested to any depth.
//
// Input: a JSON text; an object is read as one comment, a list as the page of comments (its
// objects). Each comment is then sorted every way the tab sorts, and its text laid out in the
// styled-text form the list shows, with its mentions.

#include "fuzz_support.h"

#include "data/api/server_config.h"
#include "features/title/domain/comment.h"
#include "foundation/json_read.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

void show(const Comment &c, int depth)
{
    if (!std::isfinite(c.rating))
        Fuzz::fail("a comment with a rating that is no number", c.text);
    Q_UNUSED(CommentText::richText(c.text));
    Q_UNUSED(CommentText::mentions(c.text));
    // The list draws a few levels of replies; deeper ones are read all the same.
    if (depth > 8)
        return;
    for (const Comment &r : c.replies)
        show(r, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ServerConfig server(QStringLiteral("http://127.0.0.1:8787"), QStringLiteral("nivra"));
    const std::optional<QJsonValue> value = JsonRead::parse(Fuzz::bytes(data, size));
    if (!value)
        return 0;
    QList<QJsonObject> maps;
    if (value->isObject()) {
        maps.append(value->toObject());
    } else if (value->isArray()) {
        const QJsonArray array = value->toArray();
        for (const QJsonValue &v : array) {
            if (v.isObject())
                maps.append(v.toObject());
        }
    }
    if (maps.isEmpty())
        return 0;
    const QList<Comment> comments = Comment::parseList(maps, server);
    for (const CommentSorting::Option &option : CommentSorting::options())
        Q_UNUSED(CommentSorting::sorted(comments, option.sort));
    for (const Comment &c : comments)
        show(c, 0);
    return 0;
}
