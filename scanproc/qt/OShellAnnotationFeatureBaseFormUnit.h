#pragma once
// The editor of the shell review feature. The reviewer turns the view to one
// of the six standard views, then writes notes on the impression, pulls
// cutting lines across it or sketches over it with the brush; each sketch
// and cutting line belongs to the view it was made in. The designed shell,
// its electronics and faceplate can be shown or hidden, the shell made
// transparent or coloured by its distance to the impression.
//
// The pen works only in a standard view: turning the view by hand leaves it,
// and the tools do nothing until a view button is pressed again.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/Color.h"
#include "view/wyOpenGLWindowComponentA.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
class TniColorMap;
class TOShellAnnotationFeature;
class TObject;
class TSysModel;
class TSysObjectSketchAnnotation;
class TqeAnnotationForm;
class TvoGroup;

class TOShellAnnotationFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  enum TTool : uint8_t { tlText, tlBrush };
  enum TDrawMode : uint8_t { dmNone = 0, dmSketch = 1, dmCuttingLine = 2 };
  static constexpr TColor kCuttingLineColour = 0x4080FF;

  explicit TOShellAnnotationFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOShellAnnotationFeatureBaseForm() override;

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // Turns the view to standard view I (1 to 6) of the feature.
  void SelectView(int32_t i);
  int32_t CurrentView() const { return FCurrentView; }
  // The component buttons and the shell transparency follow the components.
  void UpdateComponentControls();
  void ComponentButtonClick(int32_t slot);
  void BtnScanClick();
  void ShellTransparencyChange();
  // The Output model coloured by its distance to the impression, and the
  // colour scale beside the view; disabled without components.
  void ComputeDifferenceMap();
  void DifferenceMapClick();
  // Undo and redo of the current view's strokes; whether something changed.
  bool BtnUndoClick();
  bool BtnRedoClick();
  void BtnClearClick();
  void BtnColorClick();
  // The cursor the view shows over window pixel (X, Y).
  TViewCursor CursorAt(int32_t x, int32_t y);

  void AnnotationEdit(TObject* sender);
  void AnnotationDelete(TObject* sender);

  TqeAnnotationForm& TextDialog() const { return *FTextDialog; }
  TniColorMap& ColorMap() const { return *FColorMap; }
  const TpuBoundBox3f& BoundBox() const { return FBox; }
  TSysObjectSketchAnnotation* Sketch(int32_t view) const;
  TColor SketchColour() const { return FColour; }
  void SetSketchColour(TColor colour) { FColour = colour; }
  int32_t LineWidth() const;

  TvoGroup* GroupViews = nullptr;
  std::array<QPushButton*, 6> BtnView{};
  TvoGroup* GroupComponents = nullptr;
  QPushButton* BtnOutput = nullptr;
  QPushButton* BtnElectronics = nullptr;
  QPushButton* BtnFacePlate = nullptr;
  QPushButton* BtnScan = nullptr;
  QSlider* TrackShellTransparency = nullptr;
  QCheckBox* ChBoxDifferenceMap = nullptr;
  TvoGroup* GroupSketches = nullptr;
  QPushButton* BtnText = nullptr;
  QPushButton* BtnBrush = nullptr;
  QComboBox* ComboLineWidth = nullptr;
  QPushButton* BtnColor = nullptr;
  QPushButton* BtnUndo = nullptr;
  QPushButton* BtnRedo = nullptr;
  QPushButton* BtnClear = nullptr;

 protected:
  void FormShow() override;
  TOShellAnnotationFeature* Feature() const;
  TwyOpenGLWindowComponentA* View() const;
  void Redraw();

 private:
  bool PickLine(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  // Where the pick line through (X, Y) enters and leaves the box.
  bool BoxCrossing(int32_t x, int32_t y, TVector3f& entry, TVector3f& exit, TVector3f* direction = nullptr) const;
  void ReleaseViewButtons();
  void AddTextAnnotation(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void DrawComponents(int32_t mode);

  std::unique_ptr<TqeAnnotationForm> FTextDialog;
  std::unique_ptr<TniColorMap> FColorMap;
  TpuBoundBox3f FBox;
  int32_t FCurrentView = -1;
  int32_t FPressX = 0, FPressY = 0;
  int32_t FCurrentX = 0, FCurrentY = 0;
  TMouseButton FPressButton = mbLeft;
  bool FPressTaken = false;
  TDrawMode FMode = dmNone;
  std::array<TSysObjectSketchAnnotation*, 6> FSketches{};
  TQuaternion FShownRotation{0, 0, 0, 1};
  TVector3f FShownViewDirection{0, 0, -1};
  int32_t FSavedTransparency = -1;
  TColor FColour = 0x00FFFF;
  std::chrono::steady_clock::time_point FLastSort{};
  bool FSorted = false;
};

void RegisterShellAnnotationFeatureEditor();
