/*
 * Routes the library's messages to message boxes through a hook function and one atomic pointer to
 * the dialogs. The constructor sets the pointer before it installs the hook, and the destructor
 * removes the hook before it clears the pointer, so a message that finds no dialogs or no
 * application is dropped.
 */
#include "server/ui/uWindowMessages.h"

#include "KroShare/uKroMessageHook.h"
#include "platform/uDialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <string>

namespace server {

namespace {

std::atomic<platform::TDialogs *> MessageDialogs{nullptr};

void ShowMessageInWindow(const std::string &text)
{
    // Loaded once, so the null check and the call use the same pointer.
    platform::TDialogs *dialogs = MessageDialogs.load();
    QCoreApplication *application = QCoreApplication::instance();
    if (!dialogs || !application)
        return;
    if (QThread::currentThread() == application->thread()) {
        dialogs->ShowMessage(text);
        return;
    }
    // Looked up again on the window thread: the window mode may have ended.
    QMetaObject::invokeMethod(
        application,
        [text] {
            if (platform::TDialogs *current = MessageDialogs.load())
                current->ShowMessage(text);
        },
        Qt::QueuedConnection);
}

} // namespace

TWindowMessages::TWindowMessages(platform::TDialogs &dialogs)
{
    MessageDialogs.store(&dialogs);
    KroSetMessageHandler(&ShowMessageInWindow);
}

TWindowMessages::~TWindowMessages()
{
    KroSetMessageHandler(nullptr);
    MessageDialogs.store(nullptr);
}

} // namespace server
