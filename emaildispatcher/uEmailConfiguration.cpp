#include "emaildispatcher/uEmailConfiguration.h"

#include "platform/uProgramFolder.h"

TEmailConfiguration::TEmailConfiguration() : TEmailConfiguration(platform::ProgramFolder()) {}
