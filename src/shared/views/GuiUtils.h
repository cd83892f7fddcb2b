#pragma once
// Small widget helpers shared by the windows.

#include "shared/system/LineCrossing.h"

#include <QIcon>

#include <cstdint>

class QComboBox;
class QWidget;

namespace yuf {

// An arrow picture for a crossing direction (0..7); an empty icon for -1.
QIcon LineCrossingDirectionIcon(int direction);

// Clears the combo box and fills it with the directions that suit the line (all of them without
// the check); each item carries its direction value as user data and a translated text.
void FillLineCrossingDirections(QComboBox* combo, bool checkDirection, std::int32_t startX,
                                std::int32_t startY, std::int32_t endX, std::int32_t endY);

// Round(value × the widget's screen pixels per inch / 96), halves to even.
int ScaleToMonitorDPI(const QWidget* control, int value);
int ScaleToDPI(double pixelsPerInch, int value);

} // namespace yuf
