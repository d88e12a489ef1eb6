#pragma once

#include "server/engine/uSiteFinder.h"
#include "tools/veltoutils/uVeltoUtilsModule.h"

#include <string>

using namespace server;

namespace veltoutils {

// Searches the local networks for R3300 controllers and prints each answer
// as it is decoded; the output list stays empty.
class TSiteFinderModule final : public TVeltoUtilsModule {
public:
    // The finder's adapters, ports and timing; tests point them at their peers.
    TSiteFinderModule(const TModuleContext &context, TSiteFinderOptions options = {});

    void ListParams(std::vector<std::string> &lines) override;
    bool ValidateParams(std::vector<std::string> &errors) override;
    void Execute(std::vector<std::string> &output) override;

    // The console line of the finder's line numbered `index`.
    static std::string DecodeData(int index, const std::string &line);

private:
    const TSiteFinderOptions FOptions;
};

} // namespace veltoutils
