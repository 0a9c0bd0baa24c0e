#pragma once

#include "output/ReportRenderer.h"

namespace output {

// The page setup (paper, orientation, margins) and the scale of the print, as the user last
// chose them, kept across starts in the configuration store, which writes the per-user file
// (section "VLQ2\Print"). The texts around the grid are not kept: every run sets them.

// Puts the stored values into the settings. A value that is missing, or that the preview
// could not have chosen (damaged, edited by hand), leaves the settings' own value.
void readPrintSetup(ReportSettings &settings);
void writePrintSetup(const ReportSettings &settings);
// Whether the two have the same page setup and scale.
bool samePrintSetup(const ReportSettings &a, const ReportSettings &b);

} // namespace output
