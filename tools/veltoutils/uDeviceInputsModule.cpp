#include "tools/veltoutils/uDeviceInputsModule.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "qtplatform/uLocaleFormats.h"
#include "server/engine/uEngineSession.h"
#include "tools/veltoutils/uConsoleDates.h"
#include "tools/veltoutils/uDeviceInputsToCSV.h"

#include <QLocale>
#include <QTime>

#include <chrono>
#include <filesystem>

using namespace kroshare;
using namespace model;
using namespace server;

namespace veltoutils {

namespace {

// Now in the short date and long time forms of the process locale, as the
// console shows every date.
std::string LocaleNow()
{
    const TDateTime now = Now();
    const TDateTimeParts parts = DecodeDateTime(now);
    const QLocale locale = QLocale::system();
    const QString time = locale.toString(QTime(parts.Hour, parts.Minute, parts.Second),
                                         TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
    return ShortDate(now) + " " + time.toStdString();
}

} // namespace

void TDeviceInputsModule::ListParams(std::vector<std::string> &lines)
{
    lines.emplace_back("=TDeviceInputsModule====================================");
    lines.emplace_back("-R3300ID: Database ID of the site to use");
    lines.emplace_back("-Output: File to write output to");
}

bool TDeviceInputsModule::ValidateParams(std::vector<std::string> &errors)
{
    std::string r3300Id, output;
    if (!ParseParam("R3300ID", r3300Id) || !ParseParam("Output", output)) {
        errors.emplace_back("Nothing to do. No task was specified");
        return false;
    }
    const std::string &database = DatabaseConnection().Filename;
    std::error_code error;
    if (!std::filesystem::exists(database, error)) {
        errors.emplace_back("Missing database:" + database);
        return false;
    }
    int key = 0;
    if (!TryStrToInt(r3300Id, key)) {
        errors.emplace_back("Connect:Invalid R3300ID:" + r3300Id);
        return false;
    }
    errors.emplace_back();
    return true;
}

void TDeviceInputsModule::Execute(std::vector<std::string> &output)
{
    output.emplace_back("List DeviceInputs");
    std::string r3300IdText, outputFile;
    ParseParam("R3300ID", r3300IdText);
    ParseParam("Output", outputFile);
    int r3300Id = 0;
    TryStrToInt(r3300IdText, r3300Id);

    // The console's account, also where the command line named it. The
    // monitoring server builds the tables; a console run on a database
    // without them fails at once rather than wait.
    const TDatabaseConnection &connection = DatabaseConnection();
    connection.CheckAccount();
    TEngineSession session(connection.DatabaseName(), connection.Username, connection.Password, 2,
                           TSchemaPolicy::Await(std::chrono::milliseconds(0)));
    TDeviceInputs inputs;
    Console() << "R3300ID=" << r3300IdText << "\n";
    const std::string title = session.Engine().Sites().GetSitename(r3300Id) + " (" + LocaleNow() + ")";
    TIntegerList keys;
    session.Engine().DeviceInputs().GetDeviceInputIDsForR3300(r3300Id, keys, false);
    session.Engine().DeviceInputs().GetDeviceInputsByID(keys, &inputs, false);
    TDeviceInputsToCSV().WriteHtml(outputFile, title, inputs);
    for (const TDeviceInput *input : inputs.Records())
        output.push_back(input->ClassName());
}

} // namespace veltoutils
