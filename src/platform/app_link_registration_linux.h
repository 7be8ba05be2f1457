#pragma once

#include "app_link_registration.h"

// The freedesktop way: a hidden desktop entry in the user's applications folder that takes
// x-scheme-handler/nivra, made the default handler through xdg-mime when the entry changes.
class LinuxAppLinkRegistration : public AppLinkRegistration
{
public:
    static inline const QString kDesktopFileName = QStringLiteral("nivra-link-handler.desktop");

    // Runs a command without waiting (program, arguments).
    using Runner = std::function<void(const QString &, const QStringList &)>;

    // `applicationsDir` empty: the user's applications folder. `runner` null: start the
    // command detached when it is installed.
    explicit LinuxAppLinkRegistration(QString applicationsDir = {}, Runner runner = {});

    bool ensureRegistered(const QString &executable) override;

    // The desktop entry for `executable`.
    static QByteArray desktopEntry(const QString &executable);

private:
    QString m_dir;
    Runner m_runner;
};
