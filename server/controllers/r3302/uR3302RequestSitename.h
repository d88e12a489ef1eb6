#pragma once

#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// The controller's site and facility names from its system settings (GET
// "api-v1.0/system-settings/names": "data" holding the strings "facility"
// and "name"). The site name comes with every character a file name must not
// hold replaced by "_".
//
// A reply without those members, or with other types there, fails with
// "Json Accessor Error"; a JSON value that is not an object with "Invalid
// class typecast".
class TR3302RequestSitename : public TR3302Request {
public:
    explicit TR3302RequestSitename(TR3302Connection &connection) : TR3302Request(connection) {}

    // Valid after Execute.
    const std::string &Sitename() const { return FSitename; }
    const std::string &FacilityName() const { return FFacilityName; }

protected:
    void DoExecute() override;

private:
    std::string FSitename;
    std::string FFacilityName;
};

} // namespace server
