#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class FilePicker;
class QQuickItem;

// The cover dialog of the playlist screens: an image picked in `picker`'s file dialog, nothing
// when the user cancels. A failure of the dialog is thrown to the caller.
QCoro::Task<std::optional<QString>> pickPlaylistCover(FilePicker *picker, QPointer<QQuickItem> context);
