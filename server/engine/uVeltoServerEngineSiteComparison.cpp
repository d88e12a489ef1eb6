// The engine's comparison of a site configuration file with the stored site.

#include "server/engine/uVeltoServerEngine.h"

#include "model/sites/uConfigurationDifference.h"
#include "server/engine/uConfigurationComparatorV2.h"
#include "server/engine/uConfigurationComparisonV2.h"
#include "server/engine/uVeltoServerOODB.h"

// Loads a configuration from XML, finds the stored site that has the same site name, and reports
// how the two differ. The file is read first because its controller gives the name to look up. A
// file that cannot be loaded raises an exception, while a site that is not stored returns false
// with the file's controller already filled in and the differences untouched. On success both
// controllers are copied out for the caller and the comparator's results are added to the list one
// by one, with the stored side passed first and the file second. True means that the comparison
// ran, not that the two are equal.
bool TVeltoServerEngine::CompareSiteConfiguration(const std::string &configurationXml,
                                                  TConfigurationDifferences &differences, TCvR3300 &storedController,
                                                  TCvR3300 &fileController)
{
    TConfigurationComparisonFromXmlFileV2 file;
    if (!file.LoadFromString(configurationXml))
        throw EVeltoServerEngine("The site configuration needs a controller, a site and a connection record");
    const TConfigurationComparisonObjectV2 &fileConfiguration = file.GetComparisonObject();
    fileController.Assign(*fileConfiguration.R3300);

    TConfigurationComparisonFromDatabaseV2 stored(*this);
    {
        // One transaction, so that the records read belong together.
        TOODBTransaction transaction(*FOODB);
        if (!stored.LoadFromDatabase(fileController.GetSiteName()))
            return false;
    }
    const TConfigurationComparisonObjectV2 &storedConfiguration = stored.GetComparisonObject();
    storedController.Assign(*storedConfiguration.R3300);

    TConfigurationComparatorV2 comparator;
    comparator.CompareConfigurations(&storedConfiguration, &fileConfiguration);
    const TComparisonResults &results = comparator.GetConfigurationResults();
    for (int i = 0; i < results.Count(); ++i) {
        const TComparisonResult &result = results.GetItem(i);
        TConfigurationDifference &difference = *differences.Add();
        difference.SetMonoblockId(result.ObjectMonoblockNumber);
        difference.SetStringNumber(result.ObjectStringNumber);
        difference.SetObjectType(result.ObjectType);
        difference.SetObjectFieldName(result.FieldName);
        difference.SetObjectFieldIndex(result.FieldIndex);
        difference.SetAction(result.ResultType);
        difference.EndUpdate();
    }
    return true;
}
