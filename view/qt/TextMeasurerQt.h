#pragma once
// Measures label text for the computing code's label layout with the
// desktop's general font, in pixels.

// Installs the measurer in place of any other.
void InstallQtTextMeasurer();
