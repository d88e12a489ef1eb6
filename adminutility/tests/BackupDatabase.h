#pragma once

#include "testing/uMaintenanceDatabase.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uServerFolder.h"
#include "testing/uTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace kroshare;

// A maintenance database with a backup folder the server can write and the
// database account in a credentials store under VELTO_HOME. A restore keeps
// the replaced database beside the live one; those files go with the test.
class BackupDatabase : public MaintenanceDatabase {
protected:
    using TSnapshot = std::map<std::string, std::vector<std::string>>;

    BackupDatabase()
    {
        ::setenv("VELTO_HOME", FHome.Path().c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FKeyFolder.File("machine.key").c_str(), 1);
        TVeltoSecurity store(FHome.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DatabaseUser, Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, Params().Password);
        store.SaveToFile();
    }
    ~BackupDatabase() override
    {
        for (const std::filesystem::path &kept : DatabaseCopies()) {
            std::error_code ignored;
            std::filesystem::remove(kept, ignored);
        }
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    std::string LiveFile() const { return FDatabase.Database().FilePath().string(); }

    // Every file beside the live database that carries its name and more.
    std::vector<std::filesystem::path> DatabaseCopies() const
    {
        const std::filesystem::path live = LiveFile();
        const std::string prefix = live.stem().string() + "_";
        std::vector<std::filesystem::path> copies;
        for (const auto &entry : std::filesystem::directory_iterator(live.parent_path()))
            if (entry.path().filename().string().starts_with(prefix))
                copies.push_back(entry.path());
        return copies;
    }

    // Every row of every table of the database at `file`, as text, sorted.
    TSnapshot Snapshot(const std::string &file = {}) const
    {
        TFbConnectionParams params = Params();
        if (!file.empty())
            params.Database = "localhost:" + file;
        TFbAttachment attachment = TFbAttachment::Attach(params);
        TFbTransaction transaction(attachment);
        std::vector<std::string> tables;
        TFbStatement list(transaction, "select trim(RDB$RELATION_NAME) as NAME from RDB$RELATIONS "
                                       "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null");
        for (bool row = list.Open(transaction); row; row = list.Next())
            tables.push_back(list.Column("NAME").AsString());
        TSnapshot snapshot;
        for (const std::string &table : tables) {
            std::vector<std::string> &rows = snapshot[table];
            TFbStatement select(transaction, "select * from \"" + table + "\"");
            for (bool row = select.Open(transaction); row; row = select.Next()) {
                std::string text;
                for (int column = 0; column < select.ColumnCount(); ++column)
                    text += select.Column(column).AsString() + "|";
                rows.push_back(text);
            }
            std::sort(rows.begin(), rows.end());
        }
        return snapshot;
    }

    TTempFolder FHome;
    TTempFolder FKeyFolder;
    TServerWritableFolder FBackups;
};
