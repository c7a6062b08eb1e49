#pragma once
// Text rendering for the RGBA text images of computing code, laid out and
// painted by Qt.

// Installs the rasterizer; safe to call again.
void InstallQtTextRasterizer();
