/*
 * Makes outages in two ways: attachments of one process are deleted through SQL on a separate
 * attachment, while shutdown and return to service run gfix as a child process and wait for it.
 */
#include "testing/uDatabaseOutage.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "testing/uScratchDatabase.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kroshare;

namespace {

void Gfix(const TScratchDatabase &database, std::vector<std::string> words)
{
    // The program name goes first and the database last, so {"-online"} becomes gfix -online
    // <database>. After the insert, words[1] is the first switch, which the error message names; a
    // caller must pass at least one.
    words.insert(words.begin(), "gfix");
    words.push_back(database.Params().Database);
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        // execvp needs a null pointer at the end of the array to know where the arguments stop.
        argv.push_back(nullptr);
        setenv("ISC_USER", database.Params().User.c_str(), 1);
        setenv("ISC_PASSWORD", database.Params().Password.c_str(), 1);
        execvp("gfix", argv.data());
        // Reached only when execvp fails. _exit keeps the forked copy from running the test's exit
        // handlers, and 127 makes the parent throw.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw EOSError("gfix " + words[1] + " failed on " + database.Params().Database);
}

} // namespace

int CutAttachments(const TScratchDatabase &database, pid_t pid)
{
    TFbAttachment owner = TFbAttachment::Attach(database.Params());
    TFbTransaction transaction(owner);
    // An embedded attachment has no remote process: the engine runs in ours.
    TFbStatement cut(transaction, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                  "AND MON$ATTACHMENT_NAME = :NAME AND (MON$REMOTE_PID = :PID OR "
                                  "(MON$REMOTE_PID IS NULL AND MON$SERVER_PID = :PID))");
    cut.SetParam("NAME", TVariant(database.FilePath().string()));
    cut.SetParam("PID", TVariant(static_cast<int>(pid)));
    cut.Execute(transaction);
    const auto count = static_cast<int>(cut.RowsAffected());
    transaction.Commit();
    return count;
}

void ShutDownDatabase(const TScratchDatabase &database)
{
    Gfix(database, {"-shut", "full", "-force", "0"});
}

void BringDatabaseOnline(const TScratchDatabase &database)
{
    Gfix(database, {"-online"});
}
