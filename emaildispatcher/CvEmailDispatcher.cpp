// The e-mail dispatcher program: a foreground daemon, or with "-app" the
// small window. See emaildispatcher/uCvEmailDispatcher.h.

#include "emaildispatcher/uCvEmailDispatcher.h"
#include "emaildispatcher/ui/uEmailServerGUI.h"
#include "platform/uOSLog.h"

using namespace emaildispatcher;

int main(int argc, char **argv)
{
    platform::EchoOSLogOutsideTheJournal();
    return EmailDispatcherCommandLine().WindowMode ? RunEmailServerWindow(argc, argv) : RunEmailDispatcherDaemon();
}
