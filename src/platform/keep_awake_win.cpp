#include "keep_awake.h"

#include <windows.h>

namespace {

// SetThreadExecutionState keeps the display on for as long as the calling thread asks; the
// GUI thread acquires and releases.
class WindowsKeepAwake : public KeepAwake
{
public:
    ~WindowsKeepAwake() override { release(); }

    void acquire(const QString &) override
    {
        if (m_held)
            return;
        m_held = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) != 0;
    }

    void release() override
    {
        if (!m_held)
            return;
        SetThreadExecutionState(ES_CONTINUOUS);
        m_held = false;
    }

    bool isHeld() const override { return m_held; }

private:
    bool m_held = false;
};

} // namespace

std::unique_ptr<KeepAwake> KeepAwake::createSystem()
{
    return std::make_unique<WindowsKeepAwake>();
}
