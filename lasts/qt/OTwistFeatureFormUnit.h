#pragma once
// The twist: a last bent in its side view along three offset curves over X
// (lasts/LastTwistUnit.h) that the user shapes in a paint box, the upper and
// lower outline drawn bent by their offsets and the common offset 12 units
// below the axis. Generate resets the curves to eleven points of value 0
// over the last and a little beyond; "Generate from std" takes the bottom
// offset curve from a linked heel-standard model's first curve. The curves
// are held by the open form only: a twist read back from a tree file copies
// its input until one of the two has run.

#include <cstdint>
#include <memory>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "lasts/LastTwistUnit.h"

class QLabel;
class QListWidget;
class QPushButton;
class TSingleBoxClass;
class TPaintTarget;

class TOTwistFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOTwistFeatureForm, TOFeatureForm)

 public:
  explicit TOTwistFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOTwistFeatureForm() override;

  void Rebuild() override;
  void AddFeatureLink(TFeatureTreeItem* item) override;

  void BtnGenerateClick();
  void Button1Click();
  // The paint box's drawing onto a target of its size, and its mouse in
  // pixels of the box.
  void PaintBox1Paint(TPaintTarget& target);
  void PaintBox1MouseDown(int32_t x, int32_t y);
  void PaintBox1MouseMove(bool leftDown, int32_t x, int32_t y);
  void PaintBox1MouseUp();

  TLastTwistCurves& Curves() { return FCurves; }
  TSingleBoxClass& Box() { return *FBox; }
  // The picked curve (0 top, 1 bottom, 2 common) and point; -1 for none.
  int32_t PickedCurve() const { return FPickedCurve; }
  int32_t PickedPoint() const { return FPickedPoint; }
  TFeatureTreeItem* HeelStandard() const;

  QWidget* PaintBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label10 = nullptr;
  QListWidget* ListBoxHeelStandard = nullptr;
  QPushButton* BtnGenerate = nullptr;
  QPushButton* Button1 = nullptr;

 private:
  void RepaintRebuildRedraw();
  TSysModel* SourceModel() const;

  TLastTwistCurves FCurves;
  std::unique_ptr<TPaintTarget> FPaintTarget;
  std::unique_ptr<TSingleBoxClass> FBox;
  TFormLink FHeelStandard;
  int32_t FPickedCurve = -1;
  int32_t FPickedPoint = -1;
};

// Makes the form known to the document's factory and its record (kind
// afOTwist) to the tree file.
void RegisterTwistForm();
