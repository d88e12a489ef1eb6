#pragma once

#include "KroShare/uEmailObject.h"
#include "services/uTestEmailObject.h"

#include <optional>
#include <string>

using namespace kroshare;

namespace adminutility {

struct TEmailSettings;

// The test requests that the Email Settings and Email to SMS pages leave for
// the running e-mail dispatcher, and the results it answers with. Both sides
// name the folders with the dispatcher's own rule in the base folder
// (platform::ProgramFolder()).

// The folders of [Directories] "email_test" and "email_test_result".
std::string EmailTestFolder(const TEmailSettings &settings);
std::string EmailTestResultFolder(const TEmailSettings &settings);

// A request object keyed as the dispatcher reads requests: the test-request
// key of the credentials store (slot 8), the shared default without one.
TTestEmailObject NewTestRequest();

// The next request number from EmailTestIds.txt in the base folder, which
// e-mail and SMS tests share (2 on a fresh counter). Raises EInOutError.
int NextTestEmailId();

// Writes the request as Test<Id>.ini into the test folder, which is created
// as the dispatcher creates it (with its parents, owner-only) when missing;
// whatever is created gets the base folder's owner. Raises EUnableToWrite
// "Unable to write to <file>".
void WriteTestRequest(TTestEmailObject &request, const TEmailSettings &settings);

// The result the dispatcher has written for request `id`; nothing while
// there is none or it cannot be read yet.
std::optional<TEmailObject> ReadTestResult(int id, const TEmailSettings &settings);

} // namespace adminutility
