// An alarm or notification drop file as the input: reading never fails on
// its bytes, and the file rewritten with what is still owed reads back with
// exactly those recipients and numbers and everything else unchanged, so a
// drop file settled in part neither loses nor repeats anything.

#include "emaildispatcher/uAlarmEmailObject.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace emaildispatcher;

namespace {

auto Unchanged(const TAlarmEmailObject &e)
{
    return std::tie(e.Subject, e.R3300ID, e.Content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    TAlarmEmailObject email;
    email.LoadFromText(input);
    for (const std::vector<std::string> *list : {&email.Addresses, &email.SMSNumbers})
        for (const std::string &item : *list)
            Require(!item.empty(), "no recipient is empty");

    TAlarmEmailObject all;
    all.LoadFromText(email.TextOwing(email.Addresses, email.SMSNumbers));
    Require(all.Addresses == email.Addresses && all.SMSNumbers == email.SMSNumbers, "every recipient stays owed");
    Require(Unchanged(all) == Unchanged(email), "the rest reads as before");

    // The first recipient and the last number queued.
    std::vector<std::string> addresses = email.Addresses, numbers = email.SMSNumbers;
    if (!addresses.empty())
        addresses.erase(addresses.begin());
    if (!numbers.empty())
        numbers.pop_back();
    TAlarmEmailObject owed;
    owed.LoadFromText(email.TextOwing(addresses, numbers));
    Require(owed.Addresses == addresses && owed.SMSNumbers == numbers, "only those still owed stay");
    Require(Unchanged(owed) == Unchanged(email), "the rest reads as before");
    return 0;
}
