/*
 * Shows a running alignment as a gauge, text labels, a line chart and a histogram. The constructor
 * builds the widgets first and registers the form last, so reports reach finished controls. Gauge,
 * label and chart calls change their widgets at once, while histogram data waits in Histogram
 * until Repaint bins it and lets the window paint. Chart lines are kept per colour in a map that
 * has to stay in step with the chart's own series.
 */
#include "scanproc/qt/RegistrationProgressForm.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

struct TLabelRow {
  TRegistrationLabel Label;
  const char* Caption;
  const char* Name;
};

// Array order is the order of the rows in the window. Both label maps are filled from here alone,
// so a label without a row makes at() in the setters throw std::out_of_range.
const TLabelRow kRows[] = {
    {TRegistrationLabel::rlIterations, "Iterations :", "IterationsLabel"},
    {TRegistrationLabel::rlStepSize, "Step size :", "StepSizeLabel"},
    {TRegistrationLabel::rlTotalDistance, "Total distance :", "TotalDistanceLabel"},
    {TRegistrationLabel::rlMaxDistance, "Maximum distance :", "MaxDistanceLabel"},
    {TRegistrationLabel::rlMeanDistance, "Abs. mean distance :", "MeanDistanceLabel"},
    {TRegistrationLabel::rlMeanSquare, "Mean sqr. error :", "MeanSquareLabel"},
    {TRegistrationLabel::rlElapsedTime, "Elapsed time", "ElapsedTimeLabel"},
};

// The legend names the two lines a user reads; the mean square stays unnamed.
const char* LegendName(uint32_t colour) {
  // Red is the low byte and blue the high one, so 0x008000 is green and 0x0000FF is red.
  switch (colour) {
    case 0x008000:
      return "Abs. mean distance";
    case 0x0000FF:
      return "Max distance";
    default:
      return nullptr;
  }
}

QColor FromWindowsColour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

TRegistrationProgressForm::TRegistrationProgressForm(QWidget* parent) : QWidget(parent) {
  setObjectName("RegistrationProgressForm");
  setWindowTitle("Aligment Progress");
  // A service window left showing after a run: closing the main window
  // must still end the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QVBoxLayout(this);
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName("Gauge");
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  layout->addWidget(gauge_);
  auto* grid = new QGridLayout();
  int row = 0;
  for (const TLabelRow& r : kRows) {
    auto* caption = new QLabel(r.Caption, this);
    auto* value = new QLabel("-", this);
    value->setObjectName(r.Name);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    captions_[r.Label] = caption;
    values_[r.Label] = value;
    ++row;
  }
  layout->addLayout(grid);
  chartGroup_ = new QGroupBox("Progress chart", this);
  chartGroup_->setObjectName("ChartGroup");
  auto* chartLayout = new QVBoxLayout(chartGroup_);
  chart_ = new QChart();
  axisX_ = new QValueAxis(chart_);
  axisY_ = new QValueAxis(chart_);
  // A series can only be attached to an axis the chart already has, so both are added here and
  // SeriesFor just attaches to them.
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  chartView_ = new QChartView(chart_, chartGroup_);
  chartView_->setMinimumSize(420, 260);
  chartLayout->addWidget(chartView_);
  layout->addWidget(chartGroup_);
  histogramGroup_ = new QGroupBox("Histogram", this);
  histogramGroup_->setObjectName("HistogramGroup");
  auto* histogramLayout = new QVBoxLayout(histogramGroup_);
  histogramChart_ = new QChart();
  histogramSeries_ = new QBarSeries(histogramChart_);
  histogramChart_->addSeries(histogramSeries_);
  histogramSeries_->setBarWidth(0.9);
  histogramAxisX_ = new QBarCategoryAxis(histogramChart_);
  // The bins' centres stand upright, so that twenty of them fit.
  histogramAxisX_->setLabelsAngle(-90);
  histogramAxisX_->setTruncateLabels(false);
  histogramAxisY_ = new QValueAxis(histogramChart_);
  histogramChart_->addAxis(histogramAxisX_, Qt::AlignBottom);
  histogramChart_->addAxis(histogramAxisY_, Qt::AlignLeft);
  histogramSeries_->attachAxis(histogramAxisX_);
  histogramSeries_->attachAxis(histogramAxisY_);
  auto* histogramView = new QChartView(histogramChart_, histogramGroup_);
  histogramView->setMinimumSize(420, 240);
  histogramLayout->addWidget(histogramView);
  layout->addWidget(histogramGroup_);
  // Shown once a run has made observations.
  histogramGroup_->hide();
  SetRegistrationProgress(this);
}

TRegistrationProgressForm::~TRegistrationProgressForm() {
  // Another window may have been installed since, so only this form's own registration is
  // withdrawn.
  if (GetRegistrationProgress() == this) SetRegistrationProgress(nullptr);
}

// QProgressBar ignores a value outside its range; without the clamp a report of 120 would leave
// the old position instead of showing 100.
void TRegistrationProgressForm::SetGauge(int32_t Position) { gauge_->setValue(std::clamp(Position, 0, 100)); }

void TRegistrationProgressForm::SetLabel(TRegistrationLabel Label, const std::string& Text) {
  values_.at(Label)->setText(QString::fromStdString(Text));
}

void TRegistrationProgressForm::SetLabelCaption(TRegistrationLabel Label, const std::string& Caption) {
  captions_.at(Label)->setText(QString::fromStdString(Caption));
}

void TRegistrationProgressForm::SetStepSizeVisible(bool Visible) {
  captions_.at(TRegistrationLabel::rlStepSize)->setVisible(Visible);
  values_.at(TRegistrationLabel::rlStepSize)->setVisible(Visible);
}

void TRegistrationProgressForm::SetChartVisible(bool Visible) { chartGroup_->setVisible(Visible); }

void TRegistrationProgressForm::ClearChart() {
  // This deletes the line objects, so the map has to be emptied with it, or SeriesFor would hand
  // out dangling pointers. The axes and their ranges stay.
  chart_->removeAllSeries();
  series_.clear();
}

void TRegistrationProgressForm::SetChartXRange(double Max) { axisX_->setRange(0, Max); }

void TRegistrationProgressForm::SetChartYRange(double Min, double Max) { axisY_->setRange(Min, Max); }

QLineSeries* TRegistrationProgressForm::SeriesOfColour(uint32_t Colour) const {
  auto it = series_.find(Colour);
  return it == series_.end() ? nullptr : it->second;
}

QLineSeries* TRegistrationProgressForm::SeriesFor(uint32_t Colour) {
  if (QLineSeries* s = SeriesOfColour(Colour)) return s;
  auto* s = new QLineSeries();
  s->setColor(FromWindowsColour(Colour));
  chart_->addSeries(s);
  // Attaching works only once the series is in the chart; without it the line would not follow the
  // ranges set on these axes.
  s->attachAxis(axisX_);
  s->attachAxis(axisY_);
  if (const char* name = LegendName(Colour))
    s->setName(name);
  else
    for (QLegendMarker* m : chart_->legend()->markers(s)) m->setVisible(false);
  series_[Colour] = s;
  return s;
}

void TRegistrationProgressForm::AddChartSegment(double X0, double Y0, double X1, double Y1, uint32_t Colour) {
  QLineSeries* s = SeriesFor(Colour);
  // Segments of one colour follow each other; a segment that does not start
  // where the line ends begins a new run from its own start.
  const int n = s->count();
  // Joined segments share a point: (0,5)-(1,4) and then (1,4)-(2,3) store three points, not four.
  if (n == 0 || s->at(n - 1) != QPointF(X0, Y0)) s->append(X0, Y0);
  s->append(X1, Y1);
}

void TRegistrationProgressForm::ShowWindow() { show(); }

// The first pass finds one value range over all lists, the second sums the weights into bins, so
// the bars of different lists can be compared. Values that are not finite have no bin and are
// skipped in both.
void TRegistrationProgressForm::UpdateHistogram() {
  bool changed = false, any = false;
  float low = 0, high = 0;
  for (int32_t k = 0; k < TRegistrationHistogram::kListCount; ++k) {
    changed = changed || Histogram.NeedsRecompute(k);
    for (const TwyObs& o : Histogram.Observations(k)) {
      if (!std::isfinite(o.Value)) continue;
      low = any ? std::min(low, o.Value) : o.Value;
      high = any ? std::max(high, o.Value) : o.Value;
      any = true;
    }
  }
  if (!changed) return;
  histogramSeries_->clear();
  histogramAxisX_->clear();
  histogramGroup_->setVisible(any);
  // Marked before the return for empty lists, so lists that were emptied do not cause a rebuild at
  // each repaint.
  for (int32_t k = 0; k < TRegistrationHistogram::kListCount; ++k) Histogram.MarkComputed(k);
  if (!any) return;
  // Equal values would give a zero width and a division by zero below: a lone 2.0 is spread to 1.5
  // .. 2.5, with bins 0.05 wide.
  if (!(high > low)) {
    low -= 0.5f;
    high += 0.5f;
  }
  const double width = (double(high) - low) / kHistogramBins;
  QStringList categories;
  // The labels are bin centres: for values 0 .. 2 the width is 0.1 and they run from 0.050 to
  // 1.950.
  for (int b = 0; b < kHistogramBins; ++b) categories << QString::number(low + (b + 0.5) * width, 'f', 3);
  histogramAxisX_->append(categories);
  double tallest = 0;
  for (int32_t k = 0; k < TRegistrationHistogram::kListCount; ++k) {
    const std::vector<TwyObs>& list = Histogram.Observations(k);
    if (list.empty()) continue;
    std::vector<double> bins(kHistogramBins, 0.0);
    for (const TwyObs& o : list) {
      if (!std::isfinite(o.Value)) continue;
      // The highest value comes out at index 20, one past the end, and is clamped into bin 19.
      const int b = std::clamp(static_cast<int>((double(o.Value) - low) / width), 0, kHistogramBins - 1);
      bins[size_t(b)] += o.Weight;
    }
    auto* set = new QBarSet(QStringLiteral("List %1").arg(k));
    for (double w : bins) {
      *set << w;
      tallest = std::max(tallest, w);
    }
    histogramSeries_->append(set);
  }
  // With no positive weight the axis still needs a height, hence 0 .. 1.
  histogramAxisY_->setRange(0, tallest > 0 ? tallest : 1);
}

void TRegistrationProgressForm::Repaint() {
  // The bars are rebuilt before events run, so the paint shows current data. User input stays
  // queued meanwhile, so a click cannot start something else in the middle of the run.
  UpdateHistogram();
  // The registration runs on the main thread: let the window paint now.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  repaint();
}
