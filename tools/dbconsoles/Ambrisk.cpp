// Ambrisk: backs the system's database up into the server's backup folder.
#include "tools/dbconsoles/uVeltoBackup.h"

int main()
{
    return dbconsoles::RunConsole(dbconsoles::TOperation::opBackup);
}
