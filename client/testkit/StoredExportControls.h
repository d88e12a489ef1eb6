#pragma once

#include "model/jobs/uExportJob.h"
#include "server/calls/tests/R3300HandlerFixture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace model;
using namespace server;

// The parameter texts of the export control rows that the world's server
// stores, oldest first: what the client's export requests have left there.
inline std::vector<std::string> StoredExportControls(TR3300HandlerWorld &world)
{
    std::vector<std::pair<int, std::string>> rows;
    world.LogIn(world.Admin())->Call("GET_EXPORT_JOBS", nullptr, [&](auto &r) {
        TExportJobs list;
        r.GetItems(list);
        for (const TExportJob *job : list.Records())
            rows.emplace_back(job->GetExportJobID(), job->GetParameters());
    });
    std::ranges::sort(rows);
    std::vector<std::string> texts;
    for (auto &[key, text] : rows)
        texts.push_back(std::move(text));
    return texts;
}
