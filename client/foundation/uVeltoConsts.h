#pragma once

#include <string>
#include <string_view>

// Display texts of the memory-download queue's codes and the controller
// search's errors; an unknown code gives an empty text.
std::string MemoryDwnldQueueItemState(int state);
std::string MemoryDwnldPriorityAsString(int priority);
std::string SearchErrorAsString(std::string_view code);
