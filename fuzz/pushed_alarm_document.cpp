// The alarm documents the server pushes to the client's alarm cache: the
// reader never crashes, a document it refuses publishes nothing, and the
// cache ends as the elements before the failing one leave it, each applied
// on its own.

#include "KroShare/uCVLocalMessage.h"
#include "client/shell/uClientAlarmCache.h"
#include "fuzz/FuzzSupport.h"
#include "model/events/uCvEvR3302.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

using json = nlohmann::json;

// Three cached alarms for the input to change, lower or orphan.
const char *const Preload =
    R"({"alarms":[["TCvEvent",0,1,12,1,7,3,1,4,"A  ","unsupported",46000.25,46000.5,46000.75,0,2,1,3,1,7,"13.5","12.25","14.75"],)"
    R"(["TCvEvR3302",0,2,12,2,1013,3,1,4,"A  ","x",46000.25,46000.5,46000.75,0,2,1,3,1,41,"1","nan","null",5,6,true,true,46001,false,0],)"
    R"(["TCvEvent",0,3,12,1,7,3,1,4,"P  ","unsupported",46000.25,46000.5,46000.75,0,2,1,3,1,7,"13.5","12.25","14.75"]]})";

// Each record as key, class and the fields the input sets, in cache order.
std::vector<std::string> State(const TClientAlarmCache &cache)
{
    TCvEvents events;
    cache.GetAllEvents(events);
    std::vector<std::string> state;
    for (const auto &item : events) {
        const auto &event = static_cast<const TCvEvent &>(*item);
        state.push_back(std::to_string(event.GetEventID()) + " " + event.ClassName() + " " +
                        std::to_string(event.GetSeverity()) + " " + event.GetValue() + " " +
                        std::to_string(event.GetEventTime().Value));
    }
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    int published = 0;
    TCVLocalMessage listener;
    listener.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &) { ++published; });
    listener.SetAllMessages(true);

    TClientAlarmCache cache;
    Require(cache.ProcessJsonEvents(Preload), "the preloaded document applies");
    published = 0;
    const bool applied = cache.ProcessJsonEvents(text);
    Require(applied || published == 0, "a refused document publishes nothing");
    const std::vector<std::string> state = State(cache);
    Require(static_cast<int>(state.size()) == cache.Count(), "the copies are every cached record");

    // The same elements one document each, up to the first that fails.
    TClientAlarmCache reference;
    reference.ProcessJsonEvents(Preload);
    const json document = json::parse(text, nullptr, false);
    if (!document.is_discarded() && document.is_object() && document.contains("alarms") &&
        document["alarms"].is_array()) {
        for (const json &element : document["alarms"])
            if (!reference.ProcessJsonEvents(json{{"alarms", json::array({element})}}.dump()))
                break;
    }
    Require(State(reference) == state, "a document applies as its elements one by one, up to a failure");
    return 0;
}
