#pragma once
// The spline select: parts of a last's curves selected by rectangles drawn
// in the view. Two clicks give a rectangle; the pick rays through its four
// corners make a selection region, and every control point of the output's
// curves inside a region gets vertex flag bit 0 (points are inserted where a
// curve crosses a region's side). A default placement builds the heel and
// shank regions of a grading registration from a dropped reference last.
// The standard-compare and last-combine editions show a compact panel.

#include <cstdint>
#include <string>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "lasts/SplineSelectUnit.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TFeatureTreeItem;
class TStream;

class TOSplineSelectFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSplineSelectFeatureForm, TOFeatureForm)

 public:
  explicit TOSplineSelectFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TOSplineSelectFeatureForm() override;

  void Rebuild() override;
  // A model node becomes the default placement's reference last; other
  // kinds are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  void btnClearClick();  // NOLINT(readability-identifier-naming)
  void btnUndoClick();   // NOLINT(readability-identifier-naming)
  // Either combo box; ComboBox1's index is copied to the settings combo.
  void ComboBoxDefaultPlacementChange(QComboBox* sender);
  // The heel and shank regions from the default model (nothing without it
  // or without its inner feather ends).
  void DefaultPlacement();

  TniSplineSelect& Regions() { return FRegions; }
  bool RectanglePending() const { return FPending; }
  TFeatureTreeItem* DefaultModelItem() const;
  void ClearDefaultModel();

  // The region list as the tree file holds it (byte size, format 1, count,
  // 96 bytes a region); Read clears first and ends at start + stored size.
  void WriteRegions(TStream& stream) const;
  void ReadRegions(TStream& stream);

  QListWidget* ListBoxDefaultModel = nullptr;
  QComboBox* ComboBoxDefaultPlacement = nullptr;
  QPushButton* btnClear = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnUndo = nullptr;   // NOLINT(readability-identifier-naming)
  QWidget* PanelSorvikStdCompareSkin = nullptr;
  QLabel* ImageStdCompare = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QWidget* panelSorvikLastCombineSkin = nullptr;  // NOLINT(readability-identifier-naming)
  QLabel* ImageLastCombine = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;

  // The dropped model node: its identity while linked, the stored tree
  // position right after a read.
  int64_t refDefaultModel_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOSplineSelectFeatureForm>& p) { WB_FIELD(refDefaultModel_SAVEREF); }

 protected:
  void FormShow() override;

 private:
  void ShowSkinPanel();
  void Redraw();
  // The view's pick ray through a pixel; false without a view.
  bool PixelRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;

  TniSplineSelect FRegions;
  TFormLink FDefaultModel;
  bool FPending = false;
  int32_t FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0;
};

// Makes the form known to the document's factory and its record (kind
// afOSplineSelect) to the tree file.
void RegisterSplineSelectForm();
