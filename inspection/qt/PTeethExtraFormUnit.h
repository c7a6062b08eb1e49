#pragma once
// The tooth editor of the teeth setup node: the points of one tooth at a
// time, either the two that span its width or its prominent points (one for
// incisors and cuspids, two for bicuspids, four for molars), placed by clicks
// in the view on the setup form's pick model and dragged along its surface.
// The points themselves live in the editor's teeth setup component. With
// auto shift on, a completed tooth moves the editor on to the next one of the
// jaw's 16-tooth ring half a second later.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/qt/ejStayOnTopForm.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/MouseInput.h"
#include "platform/ObjectRoot.h"
#include "platform/Reflection.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class TAssyForm;
class TniImageComponentA;
class TvoSelectionComponentA;
class TvoTeethSetupComponentA;

// A file below the program folder by its stored name ("\Icons\Teeth\x.bmp"):
// either separator, and the folders and the name matched without regard to
// case where the exact spelling is not there. The exact name when nothing
// matches.
std::string TeethProgramFile(const std::string& storedName);
// Whether the symbol font of the Palmer notation is installed; without it
// the forms show the quadrant and number ("UR 1") in its place.
bool TeethSymbolFontInstalled();
// The label of a tooth on buttons and labels: the component's, or the
// quadrant and number in place of the symbol font's character.
std::string TeethDisplayName(const TvoTeethSetupComponentA& setup, uint32_t side, uint32_t tooth, bool isShort);

class TPTeethExtraForm : public TStayOnTopForm, public TObject {
  Q_OBJECT
  WB_CLASS(TPTeethExtraForm, TObject)

 public:
  explicit TPTeethExtraForm(QWidget* window = nullptr);
  ~TPTeethExtraForm() override;

  using THideCallback = std::function<void(void* data)>;
  void SetHideCallback(THideCallback callback, void* data);
  void SetSide(uint32_t value);
  void SetTooth(uint32_t value);
  uint32_t CurrentSide() const { return FCurrentSide; }
  uint32_t CurrentTooth() const { return FCurrentTooth; }
  bool AutoShift = true;

  // The document whose view the clicks come from and which redraws.
  void SetDocument(TAssyForm* document) { FDocument = document; }
  TvoTeethSetupComponentA& Setup() const { return *voTeethSetupComponentA1; }
  TvoSelectionComponentA& GetSelections() const { return *Selections; }
  bool ProminentMode() const;
  // The points the current tooth needs in the current mode.
  int32_t NeededPoints() const;
  bool ToothComplete() const;
  bool Grabbed(int32_t k) const;

  // The view's input, handed on by the setup form.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool MouseMoveInView(TShiftState shift, int32_t x, int32_t y);
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // The same for a pick ray (Origin, unit Direction).
  void PickRay(const TVector3f& origin, const TVector3f& direction);
  void DragRay(const TVector3f& origin, const TVector3f& direction);
  void ReleasePoints();
  void DrawEditorOverlay(bool transparentPass);

  void LoadToothPoints();
  void UpdateClearAllButton();
  void UpdateToothInfo();
  void ButtonClearClick();
  void ButtonClearAllClick();
  void ButtonNextClick();
  void ButtonPrevClick();
  void RadioButtonProminentClick();
  void ButtonOKClick();

  QLabel* LabelTooth = nullptr;
  QLabel* LabelToothName = nullptr;
  TniImageComponentA* Image1 = nullptr;
  QRadioButton* RadioButtonWidth = nullptr;
  QRadioButton* RadioButtonProminent = nullptr;
  QPushButton* ButtonClear = nullptr;
  QPushButton* ButtonClearAll = nullptr;
  QPushButton* ButtonPrev = nullptr;
  QPushButton* ButtonNext = nullptr;
  QPushButton* ButtonOK = nullptr;
  QStatusBar* StatusBar = nullptr;
  QTimer* Timer = nullptr;
  std::unique_ptr<TvoSelectionComponentA> Selections;
  std::unique_ptr<TvoTeethSetupComponentA> voTeethSetupComponentA1;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Redraw();
  // The component's point index range of the mode: 0-1 or 2-5.
  uint32_t FirstIndex() const;
  uint32_t LastIndex() const;
  bool ToothHasPointInRange(uint32_t side, uint32_t tooth) const;
  void MoveOnRing(bool forwards);

  TAssyForm* FDocument = nullptr;
  uint32_t FCurrentSide = 0;
  uint32_t FCurrentTooth = 1;
  THideCallback FHideCallback;
  void* FHideData = nullptr;
  bool FHideCallbackSet = false;
  // Per operation of Selections: whether it is grabbed, and the component's
  // point index it stands for.
  std::vector<bool> FGrabbed;
  std::vector<uint32_t> FIndexOf;
};
