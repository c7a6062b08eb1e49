#pragma once
// The common contract of the self-arranging info controls and the
// ratio-sized custom control they (and the 3-D view) build on.

#include <cstdint>

#include "platform/Component.h"

class IInfoInterface {
 public:
  // The height the control needs when given Width pixels.
  virtual int32_t GetRequiredHeight(int32_t Width) = 0;
  // Re-measures and re-arranges the control and its children.
  virtual void UpdateSize() = 0;

 protected:
  ~IInfoInterface() = default;
};

// A control whose height may follow its width: with a positive Ratio the
// height is round(Width * Ratio) and the Height setter has no effect.
class TvoInfoCustomControl : public TComponent, public IInfoInterface {
  WB_CLASS(TvoInfoCustomControl, TComponent)
 public:
  explicit TvoInfoCustomControl(TComponent* Owner = nullptr) : TComponent(Owner) {}
  static void DeclareProperties(TPropertyTable<Self>& p) {
    WB_PROPERTY(Size);
    WB_PROPERTY(Ratio);
    WB_PROPERTY(Height);
    WB_PROPERTY(Width);
  }

  int32_t GetRequiredHeight(int32_t Width) override;
  // Resize handling: fires OnResize and re-applies the ratio.
  void UpdateSize() override { Resize(); }

  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  void SetWidth(int32_t Value);
  // Only while Ratio is 0.
  void SetHeight(int32_t Value);
  float GetRatio() const { return FRatio; }
  // Never negative; a positive ratio sets the height at once.
  void SetRatio(float Value);
  int32_t GetSize() const { return FSize; }
  // 0 leaves the width free; a positive value fixes it.
  void SetSize(int32_t Value);
  // Both at once, as a window's layout hands them over; the ratio still
  // decides the height when it is positive.
  void SetBounds(int32_t Width, int32_t Height);

  // Called after every size change.
  virtual void Resize();
  TNotifyEvent OnResize;

 protected:
  // Window code hears about sizes the control chose itself (ratio, Size).
  virtual void SizeChanged() {}

 private:
  void ApplyRatio();

  int32_t FWidth = 0;
  int32_t FHeight = 200;
  float FRatio = 0;
  int32_t FSize = 0;
};
