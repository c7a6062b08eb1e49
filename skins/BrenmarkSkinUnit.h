#pragma once
// The base of the step-driven shoe-last skins of the last-preparation
// family (and the model-convert, demo and surface-export skins): the shared
// frame (skins/LastSkinFrameUnit.h) with the batch table, the step and view
// button arrays sized by the descendant's counts, the last-details window
// and the "preparing" caption word, and the six operations a descendant
// answers in this order: the step caption of a form, a second caption
// operation, the two button counts, the binding of its tree items and the
// button states of a step.

#include <cstdint>
#include <string>

#include "skins/LastSkinFrameUnit.h"

class TSkinButton;

// The process and view buttons of this family are the skins' toolbar
// buttons; the design's own button class adds nothing to them.
using TBrenmarkToolbarButton97 = TSkinButton;

class TBrenmarkSkin : public TLastSkinFrame {
  WB_CLASS(TBrenmarkSkin, TLastSkinFrame)
 public:
  explicit TBrenmarkSkin(TLastSkinOptions options);
  ~TBrenmarkSkin() override;

  virtual void GetStepCaption(TObject* form, std::string& text) const = 0;
  virtual void GetPlainStepCaption(TObject* form, std::string& text) const = 0;
  virtual int32_t GetProcessButtonCount() const = 0;
  virtual int32_t GetViewButtonCount() const = 0;
  void BindTreeItems() override = 0;
  virtual void UpdateProcessButtons(int32_t current, bool pressed) { SetButtonStates(current, pressed); }

  std::string StepCaption(TObject* form) const override;
  // The arrays sized by the counts, which answer before the descendant's
  // own fields exist; call once from the descendant's constructor.
  void SizeButtonArrays();
};
