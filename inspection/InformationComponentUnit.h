#pragma once
// The base of components that measure a model without changing it. It has
// the settings of an operation component (selection, gauge range, message,
// model) but is a component, so a form can own it. The model and the gauge
// belong to the caller.

#include <cstdint>
#include <string>

#include "platform/Component.h"

class TGauge;
class TSysModel;
class TvoMultiLanguageSupport;

class TInformationComponent : public TComponent {
  WB_CLASS(TInformationComponent, TComponent)
  explicit TInformationComponent(TComponent* Owner = nullptr);

  // Measures. The base measures nothing and answers 0.
  virtual int32_t Execute();
  virtual bool CanExecute() const;
  virtual void UpdateLanguage(TvoMultiLanguageSupport& support);
  virtual void RegisterLanguageKeys(TvoMultiLanguageSupport& support, const std::string& filter);

  bool Selection = false;
  TGauge* Gauge = nullptr;
  int32_t ProgressStart = 0;
  int32_t ProgressEnd = 100;
  std::string MessageText;
  TSysModel* Model = nullptr;

  static void DeclareProperties(TPropertyTable<TInformationComponent>& p) { WB_FIELD(Selection); }
};
