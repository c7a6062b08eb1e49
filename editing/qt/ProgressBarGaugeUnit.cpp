#include "editing/qt/ProgressBarGaugeUnit.h"

#include <QProgressBar>

#include "foundation/util/voBasicUtilUnit.h"

namespace {

class TQtProgressBar : public TProgressBar {
 public:
  explicit TQtProgressBar(QProgressBar* bar) : FBar(bar) {}
  int32_t GetMin() const override { return FBar->minimum(); }
  int32_t GetMax() const override { return FBar->maximum(); }
  int32_t GetPosition() const override { return FBar->value(); }
  bool GetVisible() const override { return FBar->isVisible(); }
  void SetMin(int32_t value) override { FBar->setMinimum(value); }
  void SetMax(int32_t value) override { FBar->setMaximum(value); }
  void SetPosition(int32_t value) override { FBar->setValue(value); }
  void SetVisible(bool /*value*/) override {}

 private:
  QProgressBar* FBar;
};

class TProgressBarGauge : public TvoGaugeWrapper {
 public:
  explicit TProgressBarGauge(QProgressBar* bar) : FBar(bar) { SetProgressBar(&FBar); }
  ~TProgressBarGauge() override { SetProgressBar(nullptr); }
  TProgressBarGauge(const TProgressBarGauge&) = delete;
  TProgressBarGauge& operator=(const TProgressBarGauge&) = delete;

 private:
  TQtProgressBar FBar;
};

}  // namespace

std::unique_ptr<TGauge> NewProgressBarGauge(QProgressBar* bar) { return std::make_unique<TProgressBarGauge>(bar); }
