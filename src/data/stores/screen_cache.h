#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// The last data each screen showed, by screen key, for the life of the process, so a screen
// opened again shows it at once and refreshes behind it. Emptied at sign-out: the data belongs
// to the signed-in user.
class ScreenCache
{
public:
    void set(const QString &key, const QVariant &value) { m_store.insert(key, value); }
    // The value when it is there and of exactly the type asked for; nothing otherwise.
    template<typename T>
    [[nodiscard]] std::optional<T> get(const QString &key) const
    {
        const auto it = m_store.constFind(key);
        if (it == m_store.cend() || it->metaType() != QMetaType::fromType<T>())
            return std::nullopt;
        return it->template value<T>();
    }
    [[nodiscard]] QVariant value(const QString &key) const { return m_store.value(key); }
    [[nodiscard]] bool contains(const QString &key) const { return m_store.contains(key); }
    void clear() { m_store.clear(); }
    [[nodiscard]] qsizetype size() const { return m_store.size(); }

private:
    QHash<QString, QVariant> m_store;
};
