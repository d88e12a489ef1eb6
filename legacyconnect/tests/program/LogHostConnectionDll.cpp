// A host program of ours for a connection library: runs a log writer of
// daily files in the given folder while it calls one function of the
// library, then prints the answer.
//   LogHostConnectionDll <log folder> <library> <function> <user> <password> <host> <port> <state file>

#include "KroShare/uKrLoggingThread.h"

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <iostream>
#include <string>

using namespace kroshare;

using TSitesFunction = const char *(*)(const char *, const char *, const char *, std::uint16_t, const char *);

int main(int argc, char **argv)
{
    if (argc != 9) {
        std::cerr << "usage: LogHostConnectionDll <log folder> <library> <function> <user> <password> <host> <port> "
                     "<state file>\n";
        return 64;
    }
    void *library = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "dlopen: " << dlerror() << '\n';
        return 65;
    }
    TSitesFunction function = nullptr;
    *reinterpret_cast<void **>(&function) = dlsym(library, argv[3]);
    if (!function) {
        std::cerr << "dlsym: " << dlerror() << '\n';
        return 66;
    }
    std::string answer;
    {
        // Gone before the answer is printed: everything queued is written.
        const auto writer = StartDailyLogWriter(argv[1], "LogHostConnectionDll");
        answer = function(argv[4], argv[5], argv[6], static_cast<std::uint16_t>(std::atoi(argv[7])), argv[8]);
    }
    std::cout << answer << '\n';
    return 0;
}
