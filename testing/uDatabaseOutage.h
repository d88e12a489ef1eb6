#pragma once

#include <sys/types.h>

class TScratchDatabase;

// Database outages a test makes on a scratch database of its own, as an
// administrator does. The test's thread only.

// Ends the attachments of the process `pid` to the database (an embedded
// database's attachments in this process when pid is this process's),
// through the monitoring table as the database's owner; never the
// attachment that does it, nor any other process's. Answers how many.
int CutAttachments(const TScratchDatabase &database, pid_t pid);

// Shuts a server database down (full, forced: every attachment ends and no
// new one is let in) and brings it back, through gfix with the credentials
// in its environment. Raise EOSError when gfix fails.
void ShutDownDatabase(const TScratchDatabase &database);
void BringDatabaseOnline(const TScratchDatabase &database);
