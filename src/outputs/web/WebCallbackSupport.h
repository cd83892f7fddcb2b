#pragma once
// What the main window does for some operations of IyufWebInterfaceServerCallback, kept beside the
// web interface so that the window only hands over what it holds:
//
//   void MainWindow::WebInterfaceGetPositions(TyufdbPositionList& out, int begin, int end, qint64)
//   {   CopyDatasetPositions(recorder.Dataset(), begin, end, out);   }
//   void MainWindow::WebInterfaceGetConfig(TyufConfiguration* config)
//   {   if (config && analysisDef) FillWebConfiguration(*config, *analysisDef);   }
//
// Main thread only.

#include "database/dataset/Positions.h"

#include <cstdint>

namespace yuf {

class TyufConfiguration;
class TyufDataset;
class TyufdbAnalyzeDef;

// Refreshes the dataset's live snapshot list for the window begin..end (ms of the session, an end
// of 0 up to the latest data) and fills aPositions with copies of it, one per transponder that is
// not a ball. Nothing without a dataset, or when its list is not a table's list.
void CopyDatasetPositions(TyufDataset* aDataset, std::int32_t aBeginMS, std::int32_t aEndMS,
                          TyufdbPositionList& aPositions);

// The zone and category sets from the analysis definition: speed zones from its absolute speed
// zones, heart zones from its relative heart-rate zones, acceleration and deceleration zones from
// its absolute ones; each category set starts with an entry of id 0 without description, colour
// (clNone) or visibility, followed by the definition's categories.
void FillWebConfiguration(TyufConfiguration& aConfig, TyufdbAnalyzeDef& aDef);

} // namespace yuf
