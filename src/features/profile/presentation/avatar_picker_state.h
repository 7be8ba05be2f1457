#pragma once

#include "presentation/shell/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>

#include <QCoroTask>

// The avatar picker sheet: the camera tile only explains, the file tile opens the system's file
// dialog for one image and hands it to the crop editor. `picking` holds from the tap until the
// dialog and the editor have both ended, so a second tap opens no second dialog or editor.
class AvatarPickerState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged)

public:
    explicit AvatarPickerState(QObject *parent = nullptr);
    explicit AvatarPickerState(ScreenContext context, QObject *parent = nullptr);
    ~AvatarPickerState() override;

    [[nodiscard]] bool picking() const { return m_picking; }

    Q_INVOKABLE void pickFromCamera();
    // `context`: an item of the window the dialog belongs to.
    Q_INVOKABLE void pickFromFiles(QQuickItem *context);
    // The crop editor closed: with its file (the sheet closes with it) or empty (pick again).
    Q_INVOKABLE void editorEnded(const QString &file);
    // The sheet went away.
    Q_INVOKABLE void closed() { m_closed = true; }

Q_SIGNALS:
    void pickingChanged();
    // The picked image goes to the crop editor.
    void editorRequested(const QString &path);
    // The sheet closes with the cropped file.
    void picked(const QString &file);
    // A dialog ended without an editor (tests wait on it).
    void dialogEnded();

private:
    QCoro::Task<> pick(QPointer<QQuickItem> context);
    void setPicking(bool picking);

    bool m_picking = false;
    bool m_closed = false;
};
