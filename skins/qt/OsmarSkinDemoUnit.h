#pragma once
// The skin of the demonstration edition (27): a model opened in a template
// tree and shown with material added or removed, its silhouette modified,
// cross sections and a difference map against a copy of the opened model.
// Two view buttons show and hide the modified and the original model.
//
// Steps: 0 load tree (hidden), 1 save tree (hidden), 2 open model, 3 add or
// remove material, 4 modify silhouette, 5 cross sections, 6 difference map.

#include <cstdint>
#include <string>

#include "skins/BrenmarkSkinUnit.h"

class TSFileFeatureForm_OsmarDemo;

// The pictures of the edition's buttons (Images/Osmar/Demo).
class TOsmarSkinDemoIconModule {
 public:
  std::string Folder = "Images/Osmar/Demo";
  // The picture file of an image index, below the program folder.
  std::string ImageList1(int32_t index) const;
};

class TOsmarSkinDemo : public TBrenmarkSkin {
  WB_CLASS(TOsmarSkinDemo, TBrenmarkSkin)
 public:
  static constexpr int32_t kProcessButtonCount = 7;
  static constexpr int32_t kViewButtonCount = 2;

  TOsmarSkinDemo();
  ~TOsmarSkinDemo() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  void BindTreeItems() override;
  void GetStepCaption(TObject* form, std::string& text) const override;
  // "Reading model file" for the input model while its form opens.
  void GetPlainStepCaption(TObject* form, std::string& text) const override;
  int32_t GetProcessButtonCount() const override { return kProcessButtonCount; }
  int32_t GetViewButtonCount() const override { return kViewButtonCount; }
  bool AcceptActiveForm() override;
  void CancelActiveForm() override;

  // The input model read: the tree deselected and the input model's branch
  // folded.
  void FinishOpen();
  // "Show/hide modified model" down unfolds the input model's branch,
  // "Show/hide original model" down the copy's; a folded branch is not
  // drawn.
  void ShowModels();

  const TOsmarSkinDemoIconModule& IconModule() const { return FIconModule; }
  bool FirstSilhouette() const { return FFirstSilhouette; }

  // The bound items' objects (null when the tree lacks the item).
  TObject* InputModel = nullptr;
  TObject* Model1 = nullptr;
  TObject* ModelCopy = nullptr;
  TObject* Scale = nullptr;
  TObject* AddRemove = nullptr;
  TObject* SilhouetteMorph = nullptr;
  TObject* Slice2D = nullptr;
  TObject* DifferenceMap = nullptr;
  TSkinButton* btnOsmarViewOriginal = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnOsmarViewModified = nullptr;  // NOLINT(readability-identifier-naming)

 private:
  TSFileFeatureForm_OsmarDemo* InputEditor() const;
  void OpenModel();
  void AddRemoveStep(bool advanced);
  void SilhouetteStep(bool advanced);
  void SliceStep();
  void DifferenceMapStep();

  TOsmarSkinDemoIconModule FIconModule;
  bool FFirstSilhouette = true;
};
