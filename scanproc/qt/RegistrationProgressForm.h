#pragma once
// The program's one alignment-progress window: a gauge, the value labels of
// a registration run, a line chart of its distances and a chart of the
// histogram lists of the progress interface (weighted counts of the values
// of each list that holds observations). Creating it installs it as the
// window the registration components report to; destroying it removes it
// again.

#include <QWidget>
#include <map>

#include "meshops/RegistrationProgressUnit.h"

class QBarSeries;
class QBarCategoryAxis;
class QChart;
class QChartView;
class QGroupBox;
class QLabel;
class QLineSeries;
class QProgressBar;
class QValueAxis;

class TRegistrationProgressForm : public QWidget, public TRegistrationProgress {
  Q_OBJECT

 public:
  explicit TRegistrationProgressForm(QWidget* parent = nullptr);
  ~TRegistrationProgressForm() override;

  void SetGauge(int32_t Position) override;
  void SetLabel(TRegistrationLabel Label, const std::string& Text) override;
  void SetLabelCaption(TRegistrationLabel Label, const std::string& Caption) override;
  QLabel* CaptionLabel(TRegistrationLabel Label) const { return captions_.at(Label); }
  void SetStepSizeVisible(bool Visible) override;
  void SetChartVisible(bool Visible) override;
  void ClearChart() override;
  void SetChartXRange(double Max) override;
  void SetChartYRange(double Min, double Max) override;
  void AddChartSegment(double X0, double Y0, double X1, double Y1, uint32_t Colour) override;
  void ShowWindow() override;
  void Repaint() override;

  QLabel* ValueLabel(TRegistrationLabel Label) const { return values_.at(Label); }
  QProgressBar* Gauge() const { return gauge_; }
  QChart* Chart() const { return chart_; }
  // The chart line drawn in a colour ($BBGGRR), nil when none was drawn.
  QLineSeries* SeriesOfColour(uint32_t Colour) const;
  // The histogram's bars: one set per list with observations, kHistogramBins
  // bins over the values of all of them.
  QBarSeries* HistogramSeries() const { return histogramSeries_; }
  QGroupBox* HistogramGroup() const { return histogramGroup_; }
  static constexpr int kHistogramBins = 20;

 private:
  QLineSeries* SeriesFor(uint32_t Colour);
  // Rebuilds the histogram's bars when a list changed since the last time.
  void UpdateHistogram();

  QProgressBar* gauge_ = nullptr;
  std::map<TRegistrationLabel, QLabel*> captions_;
  std::map<TRegistrationLabel, QLabel*> values_;
  QGroupBox* chartGroup_ = nullptr;
  QChart* chart_ = nullptr;
  QChartView* chartView_ = nullptr;
  QValueAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  std::map<uint32_t, QLineSeries*> series_;
  QGroupBox* histogramGroup_ = nullptr;
  QChart* histogramChart_ = nullptr;
  QBarSeries* histogramSeries_ = nullptr;
  QBarCategoryAxis* histogramAxisX_ = nullptr;
  QValueAxis* histogramAxisY_ = nullptr;
};
