#pragma once

#include <span>
#include <string_view>

#include "protocol/uProtocolNamespace.h"

namespace protocol {

// What travels for one call name: after the name, a request packet or not;
// then a reply packet or not. The stream carries no other marker, so client
// and server must both follow this table.
struct TCvCallDescriptor {
    std::string_view Name;
    bool HasRequest;
    bool HasReply;
};

// Every call name, in handler order. Each handler's calls are added here as
// the handler comes.
std::span<const TCvCallDescriptor> CvCallDescriptors();

// The descriptor of the name exactly as it is listed (names are upper case);
// nullptr for any other text.
const TCvCallDescriptor *FindCallDescriptor(std::string_view name);

} // namespace protocol
