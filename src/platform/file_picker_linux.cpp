#include "file_picker.h"

namespace {

// On Linux Qt's FileDialog goes through the desktop portal (or the desktop's own dialog) when
// the platform theme offers one, else Qt's own; a sandboxed app gets the chosen file only
// through the portal, so nothing here may bypass it.
class LinuxFilePicker final : public QuickFilePicker
{
};

} // namespace

FilePicker *FilePicker::system()
{
    static LinuxFilePicker picker;
    return &picker;
}
