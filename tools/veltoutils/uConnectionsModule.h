#pragma once

#include "tools/veltoutils/uVeltoUtilsModule.h"

namespace veltoutils {

class TConnectionsModule final : public TVeltoUtilsModule {
public:
    using TVeltoUtilsModule::TVeltoUtilsModule;

    void ListParams(std::vector<std::string> &lines) override;
    bool ValidateParams(std::vector<std::string> &errors) override;
    void Execute(std::vector<std::string> &output) override;
};

} // namespace veltoutils
