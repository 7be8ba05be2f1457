#pragma once

#include "platform/file_picker.h"

// The app's own dialog for opening a file (KitFileDialog over FileDialogState): what the picker
// shows where the system offers no dialog of its own.
class AppFilePicker final : public FilePicker
{
public:
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList nameFilters, QQuickItem *context) override;

    // The one of the process, which start-up hands to FilePicker::setFallback().
    static AppFilePicker *shared();
};
