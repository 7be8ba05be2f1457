#pragma once

#include <QString>

#include <optional>

// One secret in a file of its own, for a system that has no credential store: readable and
// writable by its owner alone (mode 0600 where files have modes; on Windows the file lies in
// the user's own application-data folder, which other users cannot open), and written
// atomically, so a crash mid-write leaves the old secret or the new one, never half of one.
//
// The file names the entry it holds, so a secret filed for one server and user is never
// handed out for another. Nothing here logs the secret.
class SecretFile
{
public:
    explicit SecretFile(QString path);

    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] bool exists() const;

    // The secret filed under `entry`; none when there is no file, it cannot be read or parsed,
    // or it holds another entry's secret.
    [[nodiscard]] std::optional<QString> read(const QString &entry) const;
    // Replaces whatever the file held with `secret` under `entry`. False when it could not be
    // written (the previous content then stays as it was).
    bool write(const QString &entry, const QString &secret);
    // True also when there was no file.
    bool remove();

private:
    QString m_path;
};
