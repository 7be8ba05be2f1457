#pragma once

#include <QCoroTask>

// Lets a started task run to its end on its own: a QCoro task runs eagerly and keeps running
// when its handle is dropped. The task handles its own failures; nothing waits for it.
inline void runDetached(QCoro::Task<> task)
{
    Q_UNUSED(task)
}
