/*
 * Registers the framework, model and server classes before the report's own discharge class.
 */
#include "reports/gradwyn/uGradwynClasses.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "reports/gradwyn/uMBDischargeSummary.h"
#include "server/uServerClasses.h"

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

void RegisterGradwynClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    TMBDischargeSummaries::Register();
}

void UnRegisterGradwynClasses()
{
    // Removes the discharge class alone; the framework, model and server classes stay registered.
    TMBDischargeSummaries::UnRegister();
}

} // namespace reports
