#pragma once

#include <thread>

// Waits for the thread to end and joins it, while the window thread goes on
// processing its events: a thread that hands work to the window thread and
// waits for it would otherwise never end. Window thread.
void MsgWaitForSingleObject(std::thread &thread);
