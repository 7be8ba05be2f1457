#pragma once

#include <QString>
#include <QStringList>

// Takes secrets out of a text before it goes to a log line or to the screen. Server answers,
// error pages and the network layer's descriptions repeat what the request carried (the URL
// with its query, headers, form fields), so every such text passes through here first.
//
// Two kinds of secret are removed:
//  - values the caller knows (the sign-in token, a password it just sent), in every spelling a
//    request or an answer gives them: as they are, percent-encoded, form-encoded, JSON-escaped
//    and HTML-escaped;
//  - whatever gives itself away by its shape, whoever's it is: "token=…", "password: …" and
//    the like, "Bearer …", a query parameter of that name, and user:password in a URL.
//
// The caller's values are searched for only when at least kMinSecretLength characters long:
// a shorter one would blank out ordinary words. The shapes still catch those.
namespace SecretRedaction {

inline constexpr qsizetype kMinSecretLength = 4;
// What a removed value is replaced with.
inline const QString kMask = QStringLiteral("***");

// For a log line: the secrets go, the rest (URL paths and the other query parameters) stays
// for whoever reads the log.
QString forLog(const QString &text, const QStringList &secrets = {});

// For the screen: as forLog, and every URL also loses its query and fragment, which the user
// never needs.
QString forDisplay(const QString &text, const QStringList &secrets = {});

} // namespace SecretRedaction
