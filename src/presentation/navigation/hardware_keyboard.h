#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QKeyEvent;

// Application-wide key handlers that see each key event before the focused views do. Every
// handler sees every event (presses, repeats and releases); when any of them returns true the
// event stops there and no view receives it.
class HardwareKeyboard : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<bool(const QKeyEvent &)>;

    static HardwareKeyboard *instance();

    // One handler per key; adding again replaces it.
    void addHandler(const void *key, Handler handler);
    void removeHandler(const void *key);
    [[nodiscard]] int count() const { return int(m_handlers.size()); }

    // Hands the event to every handler in the order they were added; true when one handled it.
    bool dispatch(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit HardwareKeyboard(QObject *parent = nullptr);
    struct Entry
    {
        const void *key;
        Handler handler;
    };
    std::vector<Entry> m_handlers;
    bool m_installed = false;
};
