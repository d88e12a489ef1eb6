#pragma once

#include "importexport/uImportExportNamespace.h"
#include "importexport/uSiteConfigurationDetails.h"

#include <functional>
#include <string>
#include <string_view>

namespace kroshare {
class TVeltoSecurity;
} // namespace kroshare

namespace importexport {

// The import service's settings of encrypted record XML files: the marker,
// salt, initial vector and pass phrase in the credentials store (slots 16 to
// 19, each stored by a VeltoSetup command). None has a built-in value.
TSiteXmlFileCipher ImportXmlCipher(const TVeltoSecurity &store);

// The first bytes of a file, at most as many as the encrypted form's marker
// has; fewer when the file is shorter or cannot be read.
std::string FileHead(const std::string &fileName);

// Runs `read`, a load with `cipher` of the record XML file or archive entry
// that begins with `head`, and gives what the import service's settings
// explain a reason that names their VeltoSetup commands, as EItemXmlError:
// a file of the encrypted form while a setting it needs is missing or
// malformed is refused before `read`; a failed decompression (a wrong pass
// phrase, salt or initial vector) and a file that is no XML (perhaps an
// encrypted one whose marker is not stored) get the commands added. Other
// failures pass as they are. Every reason fits a job's reason (255
// characters) when the reader's own message is short.
void ReadImportXml(std::string_view head, const TSiteXmlFileCipher &cipher, const std::function<void()> &read);

} // namespace importexport
