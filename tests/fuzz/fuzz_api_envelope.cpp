// The API client's reading of an answer: the body decoded by the charset of its Content-Type,
// then the envelope (status, message, data) read, or an error page, broken JSON or an HTTP
// error turned into the Persian message of an ApiException.
//
// Input: the Content-Type value up to the first line feed, then the body. Each body is read as
// the answer of a 200 and of a 500, with a secret the request carried: no message may show it.

#include "fuzz_support.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"

#include <QStringList>

namespace {

const QString kSecret = QStringLiteral("Zx9-secret-Tok");

void checkNoSecret(const QString &message)
{
    if (message.contains(kSecret))
        Fuzz::fail("an error message shows the secret the request carried", message);
}

void readAs(int status, const QString &body)
{
    try {
        const QJsonValue data = ApiService::unwrap(status, body, {kSecret});
        Q_UNUSED(data);
    } catch (const ApiException &e) {
        checkNoSecret(e.message());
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
    const QByteArray input = Fuzz::bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray body = newline < 0 ? input : input.mid(newline + 1);

    QString text;
    try {
        text = ApiService::decodeBody(contentType, body);
    } catch (const TransportError &e) {
        // What the user is told of bytes that fit no charset.
        checkNoSecret(ApiService::friendlyError(e).message());
        return 0;
    }
    readAs(200, text);
    readAs(500, text);
    return 0;
}
