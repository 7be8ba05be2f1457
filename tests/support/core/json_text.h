#pragma once

#include <QByteArray>
#include <QString>

// JSON written in a test as plain tokens, J({"a": 1}) (raw string literals confuse moc): as
// bytes, and as text with JS.
#define J(...) QByteArray(#__VA_ARGS__)
#define JS(...) QString::fromUtf8(#__VA_ARGS__)
