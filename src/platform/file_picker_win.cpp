#include "file_picker.h"

namespace {

// Qt's FileDialog is the shell's own IFileOpenDialog on Windows, owned by the app's window.
class WindowsFilePicker final : public QuickFilePicker
{
};

} // namespace

FilePicker *FilePicker::system()
{
    static WindowsFilePicker picker;
    return &picker;
}
