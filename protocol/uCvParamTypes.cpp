/*
 * Keeps a separate call name for each thread, empty until that thread sets one.
 */
#include "protocol/uCvParamTypes.h"

namespace protocol {

namespace {
thread_local std::string ThreadCallName;
}

void SetCvThreadCallName(std::string name)
{
    ThreadCallName = std::move(name);
}

const std::string &CvThreadCallName()
{
    return ThreadCallName;
}

} // namespace protocol
