// Report dates follow the process locale, which the report core takes at
// its first use; this test program runs in en_GB whatever the machine's
// locale, set before main and so before the Qt application reads it.

#include <cstdlib>

namespace {

const bool BritishReportLocale = [] {
    ::setenv("LC_ALL", "en_GB.UTF-8", 1);
    ::setenv("LANG", "en_GB.UTF-8", 1);
    return true;
}();

} // namespace
