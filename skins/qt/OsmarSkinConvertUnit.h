#pragma once
// The skin of the model-convert edition (26): a model file opened in a
// template tree, taken through five converting steps (cleaned, scaled,
// reduced, triangulated, closed, decimated, edge-swapped, textured) and
// saved as VRML. Started with "-s" and a tree file it loads that tree;
// otherwise the shipped "OsmarConvert.qvm" of the program folder, or the
// one the open dialog gives.
//
// Steps: 0 load tree (hidden), 1 save tree (hidden), 2 open model, 3 save
// model.

#include <cstdint>
#include <string>

#include "skins/BrenmarkSkinUnit.h"

// The pictures of the edition's buttons (Images/Osmar/Convert).
class TOsmarSkinConvertIconModule {
 public:
  std::string Folder = "Images/Osmar/Convert";
  // The picture file of an image index, below the program folder.
  std::string ImageList1(int32_t index) const;
};

class TOsmarSkinConvert : public TBrenmarkSkin {
  WB_CLASS(TOsmarSkinConvert, TBrenmarkSkin)
 public:
  static constexpr int32_t kProcessButtonCount = 4;
  static constexpr int32_t kViewButtonCount = 0;

  TOsmarSkinConvert();
  ~TOsmarSkinConvert() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void BindTreeItems() override;
  void GetStepCaption(TObject* form, std::string& text) const override;
  // The edition has no preparation caption.
  void GetPlainStepCaption(TObject* /*form*/, std::string& text) const override { text.clear(); }
  int32_t GetProcessButtonCount() const override { return kProcessButtonCount; }
  int32_t GetViewButtonCount() const override { return kViewButtonCount; }
  // Every step form is confirmed or cancelled, whatever its kind.
  bool AcceptActiveForm() override;
  void CancelActiveForm() override;

  // The input form's done callback: the tree deselected and the input
  // model's branch expanded.
  void FinishOpen();

  const TOsmarSkinConvertIconModule& IconModule() const { return FIconModule; }

  // The bound forms (null when the tree lacks the item).
  TObject* InputModel = nullptr;
  TObject* Model1 = nullptr;
  TObject* RemoveFacets = nullptr;
  TObject* Scale = nullptr;
  TObject* Reduce = nullptr;
  TObject* Triangulate = nullptr;
  TObject* SplineClose = nullptr;
  TObject* Decimate = nullptr;
  TObject* EdgeSwap = nullptr;
  TObject* ApplyTexture = nullptr;
  TObject* SaveModel = nullptr;

 private:
  void OpenModel();
  void SaveModelStep();

  TOsmarSkinConvertIconModule FIconModule;
};
