#pragma once
// The base of every mesh operation. A driver creates a component, sets its
// published settings, gives it the input model (may stay nil), the output
// model and optionally a gauge with a sub-range, calls Execute, and reads the
// result: 0 for success, non-zero (as a rule -1) with the reason in
// MessageText. When IModel is set most operations first copy it into OModel
// and then change OModel; without it they change OModel in place.
//
// The component owns none of the models nor the gauge. Progress is reported
// as a percentage mapped onto ProgressStart..ProgressEnd, so that nested
// operations share one gauge; a gauge that raises EAbort from its update
// cancels the work.

#include <cstdint>
#include <string>

#include "foundation/persistence/niPropertyUnit.h"
#include "platform/Exceptions.h"

class TGauge;
class TSysModel;
class TvoMultiLanguageSupport;

class TOperationComponent : public TVirtualPersistent {
  WB_CLASS(TOperationComponent, TVirtualPersistent)
  TOperationComponent() = default;

  // Runs the operation. The base does nothing and answers 0.
  virtual int32_t Execute();
  // Whether the class can run at all; a constant per class.
  virtual bool CanExecute() const;
  // Fetches the component's translated texts from the store.
  virtual void UpdateLanguage(TvoMultiLanguageSupport& support);
  // Registers the component's language keys with their English texts.
  virtual void RegisterLanguageKeys(TvoMultiLanguageSupport& support, const std::string& filter);

  // Sets the gauge to the position of Percent of this operation; nothing without a gauge.
  void SetProgressPercent(float percent) const;
  // The gauge's position, or ProgressStart without a gauge.
  int32_t GetProgress() const;
  // ProgressStart + round-half-even((ProgressEnd - ProgressStart) / 100 x
  // Percent), Percent clamped to 0..100 and a reversed range taken as empty.
  int32_t PercentToProgress(float percent) const;

  TGauge* ProgressGauge = nullptr;
  int32_t ProgressStart = 0;
  int32_t ProgressEnd = 100;
  // Work only on the selected facets (flag bit 0) and their vertices.
  bool Selection = false;
  std::string MessageText;
  TSysModel* IModel = nullptr;
  TSysModel* OModel = nullptr;

  static void DeclareProperties(TPropertyTable<TOperationComponent>& p) { WB_FIELD(Selection); }

 protected:
  // The work of Execute: answers 0 when Work returns, -1 when it throws,
  // with the exception's text in MessageText.
  template <class Work>
  int32_t RunGuarded(Work&& work) {
    return RunCatching(std::forward<Work>(work), MessageText);
  }
  // Hands this component's gauge and the slice From..To (fractions of its own
  // range) to an inner component.
  void ShareGauge(TOperationComponent& inner, float from, float to) const;
  // The input/output convention of most operations: raises "OModel = nil"
  // without an output model; with an input model, makes the output a full
  // copy of it first. Answers the model to work on.
  TSysModel& PrepareOutputModel();
  // Takes over an inner component's failure text; answers its result.
  int32_t TakeResult(const TOperationComponent& inner, int32_t result);
};
