#include "client/foundation/uThreadUtils.h"

#include <QEventLoop>
#include <QMetaObject>

void MsgWaitForSingleObject(std::thread &thread)
{
    if (!thread.joinable())
        return;
    QEventLoop loop;
    // The waiter joins the thread, then ends the loop from the window
    // thread's queue; a quit posted before exec starts is still delivered.
    std::thread waiter([&] {
        thread.join();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    waiter.join();
}
