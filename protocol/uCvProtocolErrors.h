#pragma once

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvTransport.h"
#include "protocol/uProtocolNamespace.h"

#include <exception>
#include <string>

namespace protocol {

// The peer broke the rules of the stream: a length beyond its cap, a length
// that is no number, a damaged or oversized compressed slice. The stream is
// out of step afterwards, so it counts as a network failure: the connection
// ends and no error reply is sent.
class ECvProtocolError : public ECvNetworkError {
public:
    using ECvNetworkError::ECvNetworkError;
    const char *ClassName() const noexcept override { return "ECvProtocolError"; }
};

// An error packet arrived in place of the reply: the message is the sender's
// text unchanged.
KRO_DECLARE_EXCEPTION(ERPCServerException, Exception);

// The class name a log line shows for any failure, the stream's own included.
std::string CvExceptionClassName(const std::exception &e);

} // namespace protocol
