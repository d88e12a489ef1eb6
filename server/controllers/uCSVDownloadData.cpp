#include "server/controllers/uCSVDownloadData.h"

KRO_ITEM_IMPLEMENTATION(TCSVDownloadData, TCSVDownloadData_Rules, "CSVDownloadData", "CSVDownloadDataID", 1,
                        TCSVDownloadData_FIELDS)
