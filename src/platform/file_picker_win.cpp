#include "file_picker.h"

namespace {

// Qt's FileDialog is the shell's own IFileOpenDialog on Windows, owned by the app's window.
class WindowsFilePicker final : public QuickFilePicker
{
};

} // namespace

bool quickDialogsAvailable(QQmlEngine *engine)
{
    // The shell's own dialogs: nothing of Qt's to load.
    return engine != nullptr;
}

bool FilePicker::nativeDialogAvailable()
{
    return true;
}

FilePicker *FilePicker::system()
{
    static WindowsFilePicker picker;
    return &picker;
}
