/*
 * Keeps one atomic pointer per service and falls back to a static null object while that pointer
 * is null.
 */
#include "model/seams/SessionServices.h"

#include "model/seams/NullServices.h"

#include <atomic>

namespace yuf {

namespace {

TyufNullDatasetTables gNullTables;
TyufNullAnalysisEngine gNullEngine;
TyufNullLiveOutputs gNullOutputs;

std::atomic<IyufDatasetTablesFactory*> gTables{nullptr};
std::atomic<IyufAnalysisEngine*> gAnalysis{nullptr};
std::atomic<IyufLiveOutputs*> gOutputs{nullptr};

} // namespace

void SetSessionServices(const TyufSessionServices& services)
{
    // Release here pairs with acquire in the getters, so a thread that sees the pointer also sees
    // the finished object. A null member brings the null service back.
    gTables.store(services.Tables, std::memory_order_release);
    gAnalysis.store(services.Analysis, std::memory_order_release);
    gOutputs.store(services.Outputs, std::memory_order_release);
}

IyufDatasetTablesFactory& DatasetTables()
{
    auto* p = gTables.load(std::memory_order_acquire);
    // Tested on every call, so a reference fetched earlier does not follow a later installation.
    return p ? *p : gNullTables;
}

IyufAnalysisEngine& AnalysisEngine()
{
    auto* p = gAnalysis.load(std::memory_order_acquire);
    return p ? *p : gNullEngine;
}

IyufLiveOutputs& LiveOutputs()
{
    auto* p = gOutputs.load(std::memory_order_acquire);
    return p ? *p : gNullOutputs;
}

} // namespace yuf
