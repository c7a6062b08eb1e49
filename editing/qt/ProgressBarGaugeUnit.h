#pragma once
// A gauge that moves a Qt progress bar: what computing code reports to the
// plain gauge (range and position) shows on the bar. Whether the bar is
// visible stays with the window that holds it.

#include <memory>

class QProgressBar;
class TGauge;

// The bar is not owned and must outlive the gauge.
std::unique_ptr<TGauge> NewProgressBarGauge(QProgressBar* bar);
