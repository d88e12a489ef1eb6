#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "testing/uScratchDatabase.h"

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

using namespace kroshare;

// Cuts the database attachment that inserts the `row`th row (counted from
// the object's start) into the table. A trigger of the test's own holds
// that insert, its transaction open, until Cut deletes the attachment
// through the monitoring table as the database's owner: only an attachment
// of the process (this one, or a program the test started) to this scratch
// database. The test's thread only; the trigger stays until the database
// goes, holding nothing more once the object is gone.
class TAttachmentCut {
public:
    TAttachmentCut(const TScratchDatabase &database, const std::string &table, int row, pid_t process = getpid())
        : FDatabase(database), FProcess(process), FAttachment(TFbAttachment::Attach(database.Params()))
    {
        TFbTransaction transaction(FAttachment);
        for (const char *sequence : {"TEST_CUT_ROWS", "TEST_CUT_HELD", "TEST_CUT_RELEASE"})
            transaction.ExecuteImmediate(std::string("CREATE SEQUENCE ") + sequence);
        // Sequences are seen at once by every attachment: the held insert
        // spins, the engine still answering others, until it is released
        // or its attachment is gone.
        transaction.ExecuteImmediate("CREATE TRIGGER TEST_CUT_AT_ROW FOR " + table +
                                     " BEFORE INSERT AS\n"
                                     "DECLARE held BIGINT;\n"
                                     "BEGIN\n"
                                     "  IF (GEN_ID(TEST_CUT_ROWS, 1) = " +
                                     std::to_string(row) +
                                     ") THEN\n"
                                     "  BEGIN\n"
                                     "    held = GEN_ID(TEST_CUT_HELD, CURRENT_CONNECTION);\n"
                                     "    WHILE (GEN_ID(TEST_CUT_RELEASE, 0) = 0) DO\n"
                                     "      held = held + 0;\n"
                                     "  END\n"
                                     "END");
        transaction.Commit();
    }

    ~TAttachmentCut()
    {
        try {
            Value("GEN_ID(TEST_CUT_RELEASE, 1)");
        } catch (...) {
        }
    }

    TAttachmentCut(const TAttachmentCut &) = delete;
    TAttachmentCut &operator=(const TAttachmentCut &) = delete;

    // Waits up to `wait` for the row's insert to be held, then cuts its
    // attachment; answers whether one was cut.
    bool Cut(std::chrono::milliseconds wait)
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        std::int64_t held = 0;
        while ((held = Value("GEN_ID(TEST_CUT_HELD, 0)")) == 0) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        TFbTransaction transaction(FAttachment);
        TFbStatement cut(transaction, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID AND "
                                      "MON$ATTACHMENT_NAME = :NAME AND (MON$REMOTE_PID = :PID OR "
                                      "MON$SERVER_PID = :SERVERPID)");
        cut.SetParams({{"ID", held},
                       {"NAME", std::filesystem::weakly_canonical(FDatabase.FilePath()).string()},
                       {"PID", static_cast<int>(FProcess)},
                       {"SERVERPID", static_cast<int>(FProcess)}});
        cut.Execute(transaction);
        const bool done = cut.RowsAffected() == 1;
        transaction.Commit();
        return done;
    }

private:
    std::int64_t Value(const std::string &expression)
    {
        TFbTransaction transaction(FAttachment);
        TFbStatement select(transaction, "SELECT " + expression + " FROM RDB$DATABASE");
        select.Open(transaction);
        const std::int64_t value = select.Column(0).AsInteger();
        select.Close();
        transaction.Commit();
        return value;
    }

    const TScratchDatabase &FDatabase;
    const pid_t FProcess;
    TFbAttachment FAttachment;
};
