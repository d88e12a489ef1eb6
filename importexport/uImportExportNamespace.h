#pragma once

// The import and export services live in namespace importexport. They name
// what they take from the folders below them without their namespaces.
namespace kroshare {}
namespace model {}
namespace protocol {}
namespace server {}
namespace services {}

namespace importexport {
using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;
using namespace services;
} // namespace importexport
