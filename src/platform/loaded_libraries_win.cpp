#include "loaded_libraries.h"

#include <qt_windows.h>
#include <psapi.h>

#include <vector>

namespace LoadedLibraries {

QStringList paths()
{
    const HANDLE process = GetCurrentProcess();
    std::vector<HMODULE> modules(512);
    DWORD needed = 0;
    for (;;) {
        const DWORD size = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (!EnumProcessModules(process, modules.data(), size, &needed))
            return {};
        if (needed <= size)
            break;
        modules.resize(needed / sizeof(HMODULE));
    }
    modules.resize(needed / sizeof(HMODULE));
    QStringList out;
    for (HMODULE module : modules) {
        wchar_t name[MAX_PATH];
        const DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
        if (length > 0)
            out << QString::fromWCharArray(name, static_cast<qsizetype>(length));
    }
    return out;
}

} // namespace LoadedLibraries
