#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

KRO_DECLARE_EXCEPTION(ECvR3kSitename, ECvModbSequence);

// The site name a controller keeps: 32 Windows-1252 bytes, UTF-8 here. Read
// reads it, Write writes the name set.
class TCvR3kSitename : public TCvModBSequence {
public:
    static constexpr int MaxLength = 32;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kSitename(TCvModBConnection &connection, std::uint8_t modbusAddress);

    const std::string &Sitename() const { return FSitename; }
    // Without surrounding blanks. A name the controller cannot keep as it
    // stands raises ECvR3kSitename: one of more than MaxLength bytes in
    // Windows-1252, or one holding a character that code page lacks.
    void SetSitename(std::string_view name);

protected:
    void DoExecute() override;

private:
    std::string FSitename;
};

} // namespace server
