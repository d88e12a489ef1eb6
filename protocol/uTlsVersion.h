#pragma once

#include "protocol/uProtocolNamespace.h"

namespace protocol {

// TLS protocol versions a call connection may use.
enum class TTlsVersion { Tls10, Tls11, Tls12 };

} // namespace protocol
