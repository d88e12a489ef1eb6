/*
 * Network failures name themselves through ClassName; all other exceptions go to
 * ExceptionClassName.
 */
#include "protocol/uCvProtocolErrors.h"

namespace protocol {

std::string CvExceptionClassName(const std::exception &e)
{
    if (const auto *network = dynamic_cast<const ECvNetworkError *>(&e))
        return network->ClassName();
    return ExceptionClassName(e);
}

} // namespace protocol
