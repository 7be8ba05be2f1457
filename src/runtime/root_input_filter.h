#pragma once

#include <QObject>

class QQuickWindow;
class AppState;

// The root input layer: sees every pointer press in the window without taking it.
//  1. A press releases keyboard focus from a text field; a press on a field itself gives the
//     focus straight back through the field's own press handling.
//  2. Reads the navigation state (creating it on the first press).
//  3. Mouse back (0x08) goes back; else mouse forward (0x10) goes forward (BackHandling).
class RootInputFilter : public QObject
{
    Q_OBJECT

public:
    RootInputFilter(QQuickWindow *window, AppState *state, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QQuickWindow *m_window;
    AppState *m_state;
};
