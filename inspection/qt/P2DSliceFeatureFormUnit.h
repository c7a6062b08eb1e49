#pragma once
// The "View 2D slice" presentation: the user places three points on the
// shown models (or presses Default), and the form shows the models' sections
// with the plane through them, moved by an offset, either in the document's
// transparent 2-D window or in a small stay-on-top "2D profile" window with
// a miniature of the model; two points measure on the sections, and Save
// writes the sections as a 2-D DXF file. The form follows the document's
// models by polling. The quality-assurance, last-compare and demo editions
// show a compact panel of its controls.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/PFeatureFormUnit.h"
#include "inspection/P2DSliceSectionUnit.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class TPBNumEdit;
class Tni2DWindow;
class TniImageComponentA;
class TwyOpenGLWidget;

class TP2DSliceFeatureForm : public TPFeatureForm {
  Q_OBJECT
  WB_CLASS(TP2DSliceFeatureForm, TPFeatureForm)

 public:
  explicit TP2DSliceFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TP2DSliceFeatureForm() override;

  // ---- What the form's events do; tests and the workflows call them.
  // Refreshes when the stamp of the shown model nodes changed.
  void Timer1Timer();
  void GatherModels();
  void ComputeSection();
  void btnClearClick();
  void btnDefaultClick();
  void btnClearMeasureClick();
  // Asks for the file and saves (only with a section).
  void btnSaveClick();
  // The save itself: a copy scaled by editScaling; "2D profiles saved", or
  // "Unable to save file" and the reason. True when written.
  bool SaveProfiles(const std::string& fileName);
  void ScrollBarOffsetChange();
  void ScrollBarSorvikOffsetChange();
  void BtnOKClick();
  void ArrangeForEdition();
  void DrawProfileWindow();
  // The profile window's measuring, in its pixels (Y from the top).
  void ProfileWindowMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void ProfileWindowMouseMove(TShiftState shift, int32_t x, int32_t y);
  void ProfileWindowMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);

  bool UsesNI2DWindow() const;
  TP2DSliceSection& Section() { return *FSection; }
  int32_t GetChangeStamp() const { return FChangeStamp; }
  // -1 makes the next tick refresh.
  void SetChangeStamp(int32_t value) { FChangeStamp = value; }
  Tni2DWindow& Window2D() { return *FWindow2D; }
  QWidget* ProfileWindow() const { return FProfileWindow; }
  TwyOpenGLWidget* ProfileView() const { return FProfileView; }
  // The stored profile points replace the profile (the tree file's read);
  // the next tick rebuilds the section.
  void SetProfilePoints(const TSysSpline& points);

  // ---- The feature's side.
  void Rebuild() override {}
  void OpenGLDraw(int32_t pass) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void GetFormState(TFeatureFormState& state) override;
  void SetFormState(TFeatureFormState& state) override;
  bool Draw2D(TMetafile*& picture) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  QScrollBar* ScrollBarOffset = nullptr;
  QLabel* lblOffset = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnDefault = nullptr;
  QPushButton* btnClearMeasure = nullptr;
  QPushButton* btnSave = nullptr;
  TPBNumEdit* editScaling = nullptr;
  QCheckBox* chboxUseNI2DWindow = nullptr;
  QWidget* panelSorvikCompareSkin = nullptr;
  TniImageComponentA* imageSorvikCompareSkin = nullptr;
  QLabel* lblSorvikOffset = nullptr;
  QScrollBar* ScrollBarSorvikOffset = nullptr;
  QPushButton* btnSorvikClear = nullptr;
  QPushButton* btnSorvikDefault = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QTimer* Timer1 = nullptr;
  // Made when Save first asks for a file.
  QFileDialog* SaveDialog1 = nullptr;
  // The 2-D window's size as parts of the view's width and of its own width.
  float WindowWidthFactor = 0.6666667f;
  float WindowHeightFactor = 0.634765625f;

 protected:
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<TSysModel*> ShownModels() const;
  int32_t CurrentStamp() const;
  void RedrawView();
  // The point of the profile window's plane z = 0 under a pixel.
  bool ProfilePoint(int32_t x, int32_t y, TVector3f& p);

  std::unique_ptr<TP2DSliceSection> FSection;
  std::unique_ptr<TSysModel> FWindow2DModel;
  std::unique_ptr<Tni2DWindow> FWindow2D;
  QWidget* FProfileWindow = nullptr;
  QWidget* FProfilePanel = nullptr;
  TwyOpenGLWidget* FProfileView = nullptr;
  int32_t FChangeStamp = -1;
  bool FFirstShow = true;
  bool FProfileLightsSet = false;
};

// The form's class for the document's factory and its feature-tree record.
void RegisterP2DSliceForm();
