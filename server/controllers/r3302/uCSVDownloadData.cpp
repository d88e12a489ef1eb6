#include "server/controllers/r3302/uCSVDownloadData.h"

namespace server {

KRO_ITEM_IMPLEMENTATION(TCSVDownloadData, TCSVDownloadData_Rules, "CSVDownloadData", "CSVDownloadDataID", 1,
                        TCSVDownloadData_FIELDS)

} // namespace server
