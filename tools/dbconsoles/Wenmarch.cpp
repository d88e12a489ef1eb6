// Wenmarch: restores the system's database from the backup that Wenmarch.ini
// names, where no database file exists.
#include "tools/dbconsoles/uVeltoBackup.h"

int main()
{
    return dbconsoles::RunConsole(dbconsoles::TOperation::opRestore);
}
