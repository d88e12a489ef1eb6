/*
 * Expands the shared item macro for TStringDetail, with its plain rules base.
 */
#include "model/topology/uStringDetail.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TStringDetail, TStringDetail_RulesBase, "StringDetail", "StringDetailID", 1,
                        TStringDetail_FIELDS)

} // namespace model
