/*
 * Maps percentages onto a component's gauge range and links nested components: ShareGauge hands a
 * slice down before the inner run, TakeResult brings a failure text back after it.
 */
#include "model/operations/OperationComponentUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/util/GaugeUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TOperationComponent);

int32_t TOperationComponent::Execute() { return 0; }

bool TOperationComponent::CanExecute() const { return true; }

void TOperationComponent::UpdateLanguage(TvoMultiLanguageSupport&) {}

void TOperationComponent::RegisterLanguageKeys(TvoMultiLanguageSupport&, const std::string&) {}

int32_t TOperationComponent::PercentToProgress(float percent) const {
  float clamped = std::max(std::min(percent, 100.0f), 0.0f);
  int64_t span = std::max<int64_t>(0, int64_t{ProgressEnd} - ProgressStart);
  // For a range of 20 to 60, 25 percent gives 40 / 100 * 25 = 10, so position 30.
  long double step = static_cast<long double>(span) / 100 * clamped;
  return ProgressStart + static_cast<int32_t>(std::nearbyint(step));
}

void TOperationComponent::SetProgressPercent(float percent) const {
  if (ProgressGauge) ProgressGauge->SetProgress(PercentToProgress(percent));
}

int32_t TOperationComponent::GetProgress() const {
  return ProgressGauge ? ProgressGauge->GetProgress() : ProgressStart;
}

void TOperationComponent::ShareGauge(TOperationComponent& inner, float from, float to) const {
  inner.ProgressGauge = ProgressGauge;
  // Both ends come from this component's range, so inner must be another object: its ProgressStart
  // is overwritten before the second call.
  inner.ProgressStart = SetGaugeFraction(ProgressStart, ProgressEnd, nullptr, from);
  inner.ProgressEnd = SetGaugeFraction(ProgressStart, ProgressEnd, nullptr, to);
}

TSysModel& TOperationComponent::PrepareOutputModel() {
  if (!OModel) throw Exception("OModel = nil");
  if (IModel && IModel != OModel) OModel->Assign(*IModel);
  return *OModel;
}

int32_t TOperationComponent::TakeResult(const TOperationComponent& inner, int32_t result) {
  // On success MessageText keeps any earlier text, so callers must judge by the result.
  if (result != 0) MessageText = inner.MessageText;
  return result;
}
