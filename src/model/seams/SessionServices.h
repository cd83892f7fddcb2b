#pragma once
// The higher layers that the session dataset, the recorder and the session file work with: the
// database tables, the analysis engine and the live outputs. The program installs them once at
// start-up, before any dataset exists; until then (and in tests of the model) the null services
// of NullServices.h stand in.
//
//   SetSessionServices({&tablesFactory, &analysisEngine, &liveOutputs});
//   auto rows = DatasetTables().createDatasetRow(db);

#include "model/seams/AnalysisEngine.h"
#include "model/seams/DatasetTables.h"
#include "model/seams/LiveOutputs.h"

namespace yuf {

struct TyufSessionServices {
    IyufDatasetTablesFactory* Tables = nullptr; // nullptr: the null tables
    IyufAnalysisEngine* Analysis = nullptr;     // nullptr: the null engine
    IyufLiveOutputs* Outputs = nullptr;         // nullptr: the null outputs
};

// Installs the services (non-owning; they outlive every dataset). Any thread may read them.
void SetSessionServices(const TyufSessionServices& services);

IyufDatasetTablesFactory& DatasetTables();
IyufAnalysisEngine& AnalysisEngine();
IyufLiveOutputs& LiveOutputs();

} // namespace yuf
