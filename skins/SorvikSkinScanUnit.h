#pragma once
// The skin of the last-scan edition (7): the point cloud of a scanned last
// (an ASC point file, or a model that is already a mesh) made into a clean,
// closed and aligned last in a fixed template tree: reduce, find the bottom
// curve, triangulate, decimate, remove artefacts, smooth, cut the top part
// off, align, save the model and save the transformation. Run with "-i" and
// a batch parameter file, it opens the scan at once and, once the user
// saves, writes the transformation, the tree, COMPLETED and the toe and
// heel spring of the alignment into the batch file and ends the program.
//
// Steps: 0 load tree (hidden), 1 save tree, 2 open point cloud, 3 reduce,
// 4 bottom curve, 5 triangulate, 6 decimate, 7 remove artefacts, 8 smooth,
// 9 cut top part, 10 save model, 11 save transformation.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "skins/LastSkinFrameUnit.h"

class TSorvikSkinScan : public TLastSkinFrame {
  WB_CLASS(TSorvikSkinScan, TLastSkinFrame)
 public:
  static constexpr int32_t kProcessButtonCount = 12;
  static constexpr int32_t kViewButtonCount = 2;
  // The edition's language-key prefix.
  static constexpr const char* kKeyPrefix = "LastScan";

  TSorvikSkinScan();
  ~TSorvikSkinScan() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  std::string StepCaption(TObject* form) const override;
  // Binds the items, repairs an older tree, binds again and warns once when
  // a required item is missing or an item of an older tree is left.
  void BindTreeItems() override;

  // The scan's model read: the skip boxes and the step buttons follow what
  // it is (a point cloud or a mesh, with or without a feathCrv).
  void PointCloudLoaded();
  // Upgrades a tree of an older layout (its six steps in their order).
  void RepairTree();
  // The save form's Yes: only after a save that succeeded is the
  // transformation step run (which ends a batch run).
  void ClickSaveTransformation();
  void SaveNo();
  // COMPLETED=YES, TOESPRING and HEELSPRING (the alignment form's values)
  // as the whole batch file; false when it could not be written.
  bool WriteCompleted();
  // The four warning groups tested after the repair; 0 when none fails.
  int32_t FailingBindGroup();

  // The bound forms (null when the tree lacks the item).
  TObject* PointCloud = nullptr;
  TObject* Model1 = nullptr;
  TObject* Scale1 = nullptr;
  TObject* Reduce1 = nullptr;
  TObject* PCA = nullptr;
  TObject* BottomSpline = nullptr;
  TObject* Triangulate1 = nullptr;
  TObject* CleanupMesh1 = nullptr;
  TObject* Decimate1 = nullptr;
  TObject* LastTopCut1 = nullptr;
  TObject* RemoveArtefacts1 = nullptr;
  TObject* SplineClose1 = nullptr;
  TObject* Selection1 = nullptr;
  TObject* Smooth1 = nullptr;
  TObject* Decimate2 = nullptr;
  TObject* EdgeSwap = nullptr;
  TObject* Selection2 = nullptr;
  TObject* Alignment = nullptr;
  TObject* SaveModel1 = nullptr;
  TObject* SaveTransform = nullptr;
  // Items of older trees.
  TObject* PCACopy2 = nullptr;
  TObject* AlignmentCopy2 = nullptr;
  TObject* Scale3 = nullptr;
  TObject* Scale4 = nullptr;
  TObject* PointCloudCopy2 = nullptr;
  TObject* AppendFrontBack = nullptr;
  TObject* ScaleCopy = nullptr;
  TObject* PointCloudCopy = nullptr;
  TObject* PCACopy = nullptr;
  TObject* FrontBackSpline = nullptr;
  TObject* Scale2 = nullptr;
  TObject* PlaneCut1 = nullptr;
  TObject* Model12 = nullptr;
  TSkinButton* btnSorvikViewSplines = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewDetails = nullptr;  // NOLINT(readability-identifier-naming)

 private:
  // The process toolbar's entry of the separator after the tree buttons.
  int32_t FSeparator = -1;
  struct TBound {
    const char* Name;
    TObject** Slot;
    int32_t Group;  // 0: used by the repair alone
    bool Absent;
  };
  std::vector<TBound> BoundItems();
  void BindAll();
  int32_t StepOf(const TSkinButton& button) const;
  void OpenPointCloudStep();
  void ApplyBatchParameters();
  // The bound forms' captions in the current language.
  void SetBoundCaptions();
  void RebuildAll(std::initializer_list<TObject*> forms);
};
