/*
 * Puts the record classes the report works with on the register, shared layers first, and takes
 * the report's own three off again.
 */
#include "reports/tembrook/uTembrookClasses.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "reports/tembrook/uDataPointWithLimits.h"
#include "reports/tembrook/uDischargeActivity.h"
#include "reports/tembrook/uTestSummaryData.h"
#include "server/uServerClasses.h"

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

void RegisterTembrookClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    // These three calls pair with the ones in UnRegisterTembrookClasses; a class added here needs
    // its counterpart there.
    TDischargeActivities::Register();
    TDataPointWithLimitses::Register();
    TTestSummaryDatas::Register();
}

void UnRegisterTembrookClasses()
{
    TDischargeActivities::UnRegister();
    TDataPointWithLimitses::UnRegister();
    TTestSummaryDatas::UnRegister();
}

} // namespace reports
