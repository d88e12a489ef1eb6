/*
 * Builds the list of handler classes that the call server registers, pairing each type with its
 * name as text. The list is made afresh on every call and handed over by value, so the caller may
 * move the entries out of it.
 */
#include "server/calls/uCvServerHandlerClasses.h"

#include "server/calls/uRPCEventHandler.h"
#include "server/calls/uRPCLogFileHandler.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/calls/uRPCReportImportExportHandler.h"
#include "server/calls/uRPCScheduleHandler.h"
#include "server/calls/uRPCSecurityHandler.h"
#include "server/calls/uRPCServerStatsHandler.h"
#include "server/calls/uRPCSiteCommStatsHandler.h"
#include "server/calls/uRPCUserHandler.h"
#include "server/calls/uRPCVirtualSiteHandler.h"

namespace server {

std::vector<TCvHandlerClass> ServerHandlerClasses()
{
    std::vector<TCvHandlerClass> classes;
    // The text repeats the template argument by hand and nothing here ties the two together: a
    // wrong name compiles as well. A class left out of this list is never registered through it.
    classes.push_back(HandlerClass<TRPCR3300Handler>("TRPCR3300Handler"));
    classes.push_back(HandlerClass<TRPCEventHandler>("TRPCEventHandler"));
    classes.push_back(HandlerClass<TRPCUserHandler>("TRPCUserHandler"));
    classes.push_back(HandlerClass<TRPCScheduleHandler>("TRPCScheduleHandler"));
    classes.push_back(HandlerClass<TRPCLogFileHandler>("TRPCLogFileHandler"));
    classes.push_back(HandlerClass<TRPCVirtualSiteHandler>("TRPCVirtualSiteHandler"));
    classes.push_back(HandlerClass<TRPCReportImportExportHandler>("TRPCReportImportExportHandler"));
    classes.push_back(HandlerClass<TRPCServerStatsHandler>("TRPCServerStatsHandler"));
    classes.push_back(HandlerClass<TRPCSiteCommStatsHandler>("TRPCSiteCommStatsHandler"));
    classes.push_back(HandlerClass<TRPCSecurityHandler>("TRPCSecurityHandler"));
    return classes;
}

} // namespace server
