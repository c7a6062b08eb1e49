#pragma once
// The skin of the last modelling edition (8): a scanned last and its point
// cloud opened in a fixed template tree, the last's top part marked, its
// feather curve adjusted, its centre lines found, the last aligned, cut into
// bottom, inner and outer parts with cross sections, inspected and saved
// with a dimensions VRML file, a measurement model and the alignment
// transformation. Older template trees are repaired when they are bound.
// Run with "-i" and a batch parameter file it fills the forms from the
// file, opens the last at once and, after the save's Yes, writes every
// output, the results and ends the program.
//
// Steps: 0 load tree (hidden), 1 save tree, 2 point cloud, 3 last model,
// 4 top part, 5 spline adjustment, 6 centre lines, 7 alignment, 8 cross
// sections, 9 inspection, 10 save model, 11 dimensions export, 12
// measurement model, 13 transformation.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "skins/BrenmarkSkinUnit.h"

class TAssyForm;
class TFeatureTreeItem;

// The icon module of the edition: the picture files of its buttons.
class TSorvikSkinModellingIconModule {
 public:
  std::string Folder = "Images/Sorvik/Modelling";
};

class TSorvikSkinModelling : public TBrenmarkSkin {
  WB_CLASS(TSorvikSkinModelling, TBrenmarkSkin)
 public:
  static constexpr int32_t kProcessButtonCount = 14;
  static constexpr int32_t kViewButtonCount = 6;
  // The colour words of the cut parts (bottom, inner, outer).
  static constexpr uint32_t kBottomColour = 2130048;
  static constexpr uint32_t kInnerColour = 8930919;
  static constexpr uint32_t kOuterColour = 8212257;

  TSorvikSkinModelling();
  ~TSorvikSkinModelling() override;

  // ---- TBrenmarkSkin
  void GetStepCaption(TObject* form, std::string& text) const override;
  void GetPlainStepCaption(TObject* form, std::string& text) const override { GetStepCaption(form, text); }
  int32_t GetProcessButtonCount() const override { return kProcessButtonCount; }
  int32_t GetViewButtonCount() const override { return kViewButtonCount; }
  void BindTreeItems() override;
  void UpdateProcessButtons(int32_t current, bool pressed) override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  void UpdateLanguage() override { UpdateSkinLanguage(); }
  void RegisterLanguageKeys(const std::string& filter) override { RegisterSkinLanguageKeys(filter); }
  void UpdateSkinLanguage();
  void RegisterSkinLanguageKeys(const std::string& filter);

  // ---- Views
  void SetModelVisibility(bool bottom, bool inner, bool input, bool pointCloud, bool outer);
  void ApplyViewToggles();
  void ShowCutParts();

  // ---- Callbacks of the load forms
  void InputModelLoaded();
  void PointCloudLoaded();

  // COMPLETED=YES, TOESPRING and HEELSPRING of "Alignment" (with ".") into
  // the batch file; false with the message when it could not be written.
  bool WriteResults();
  // The save form's answers in a batch run.
  void SaveYes();
  void SaveNo();

  TSorvikSkinModellingIconModule IconModule;
  bool PointCloudKnown = false;
  bool PointCloudRead = false;

  // The bound forms (null when the tree lacks the item).
  TObject* InputModel = nullptr;
  TObject* PointCloud = nullptr;
  TObject* Model1 = nullptr;
  TObject* Model8 = nullptr;
  TObject* Model9 = nullptr;
  TObject* ModelAligned = nullptr;
  TObject* Copy1 = nullptr;
  TObject* Copy2 = nullptr;
  TObject* Copy3 = nullptr;
  TObject* Scale1 = nullptr;
  TObject* Scale2 = nullptr;
  TObject* DeleteSplines = nullptr;
  TObject* LastTopCut1 = nullptr;
  TObject* CombineTopBottom = nullptr;
  TObject* DeleteFrontBack = nullptr;
  TObject* SimplifyBottom = nullptr;
  TObject* BottomToPolyline = nullptr;
  TObject* FrontBackToPolyline = nullptr;
  TObject* SplineAdjust2 = nullptr;
  TObject* CentreLines = nullptr;
  TObject* Alignment = nullptr;
  TObject* TransformFromFile = nullptr;
  TObject* AlignmentCopy = nullptr;
  TObject* CutBottom = nullptr;
  TObject* CutInner = nullptr;
  TObject* CutOuter = nullptr;
  TObject* BottomMdl = nullptr;
  TObject* InnerMdl = nullptr;
  TObject* OuterMdl = nullptr;
  TObject* Bottom = nullptr;
  TObject* Inner = nullptr;
  TObject* Outer = nullptr;
  TObject* Transform2 = nullptr;
  TObject* Transform3 = nullptr;
  TObject* Transform4 = nullptr;
  TObject* DimTransform = nullptr;
  TObject* LastPlaneCut1 = nullptr;
  TObject* SplineExtraction1 = nullptr;
  TObject* SplineExtraction2 = nullptr;
  TObject* SaveModel = nullptr;
  TObject* DimSave = nullptr;
  TObject* MeasureSave = nullptr;
  TObject* SaveTransform = nullptr;
  // Of older trees, bound only so that the repair can remove it.
  TObject* LastSplineAdjust1 = nullptr;

  TSkinButton* btnSorvikViewSplines = nullptr;     // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewBottom = nullptr;      // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewInner = nullptr;       // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewOuter = nullptr;       // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewPointCloud = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewDetails = nullptr;     // NOLINT(readability-identifier-naming)

 private:
  std::vector<std::pair<std::string, TObject**>> BindTable();
  void RepairTree();
  void SetBoundCaptions();
  void ApplyBatchParameters();
  void ApplyTopCurveRule();
  void OpenPointCloudStep();
  void OpenInputModelStep();
  void BatchSave();
  // The cross sections' preparation of step 8; false when a cut failed
  // (the alignment step is then opened again).
  bool PrepareCrossSections();
  bool CutPart(TObject* copy, TObject* cut, TObject* part, uint32_t colour);
  bool RunForm(TObject* form);
  void SetExpanded(TObject* form, bool expanded);
  bool Expanded(TObject* form) const;
  TFeatureTreeItem* Item(TObject* form) const;
  std::string FormValue(TObject* form, const std::string& control) const;
  bool SetFormValue(TObject* form, const std::string& control, const std::string& value);
  void SetProgress(TObject* form, int32_t start, int32_t end);
  // The process toolbar's entry of the separator before the tree buttons.
  int32_t FTreeSeparator = -1;
};
