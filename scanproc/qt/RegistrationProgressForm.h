#pragma once
// The program's one alignment-progress window: a gauge, the value labels of
// a registration run, a line chart of its distances and the histogram lists
// of the progress interface. Creating it installs it as the window the
// registration components report to; destroying it removes it again.

#include <QWidget>
#include <map>

#include "scanproc/registration/RegistrationProgressUnit.h"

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

 private:
  QLineSeries* SeriesFor(uint32_t Colour);

  QProgressBar* gauge_ = nullptr;
  std::map<TRegistrationLabel, QLabel*> captions_;
  std::map<TRegistrationLabel, QLabel*> values_;
  QGroupBox* chartGroup_ = nullptr;
  QChart* chart_ = nullptr;
  QChartView* chartView_ = nullptr;
  QValueAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  std::map<uint32_t, QLineSeries*> series_;
};
