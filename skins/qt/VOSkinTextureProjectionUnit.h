#pragma once
// The skins of the texture editions: texture projection (11) and, in
// VOSkinBRDFVisualizationUnit.h, its twin BRDF visualisation (13). Each
// opens a feature tree, lets the user load a scanned model into the tree's
// "Scanned File" source and then opens the editor of the item that works on
// it: the set-texture form "Texture Projection", or the BRDF material
// "BRDF". Two process buttons, no view buttons; step 1 after the start, 0
// while the scanned file is chosen, 1 while projecting.
//
// Unlike the other skins these leave the two preferences that the skin base
// resets as they were.

#include <array>
#include <cstdint>
#include <string>

#include "skins/SkinUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"

class TAssyForm;
class TSkinButton;

class TTextureEditionSkin : private TKeptSkinPreferences, public TSkin {
  WB_CLASS(TTextureEditionSkin, TSkin)
 public:
  static constexpr int32_t kStepFlagCount = 21;

  // The tree opened by the dialog, bound and prepared, the buttons made.
  // False when no tree was opened: the main window closes the document.
  bool Start() override;
  bool OpenTree();
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void UpdateButtons(int32_t step);
  void GoToStep(int32_t step);
  virtual void BindTree() = 0;

  int32_t CurrentStep() const { return FStep; }
  bool StepFlag(int32_t index) const { return FStepFlags.at(static_cast<size_t>(index)); }
  const std::string& GetTreeFileName() const { return FTreeFileName; }
  TSkinButton* Button(const std::string& name) const;

  TObject* ScannedFile = nullptr;

 protected:
  explicit TTextureEditionSkin(std::string glyphFolder);
  TAssyForm* Document() const;
  // The texture skin's model flow, the BRDF skin's added item.
  virtual void PrepareAfterBinding() = 0;
  // The item the second step edits.
  virtual TObject* ProjectionItem() const = 0;
  // The BRDF skin shows the scanned model when its file is chosen.
  virtual bool ExpandsScannedFile() const = 0;

 private:
  std::string FGlyphFolder;
  std::string FLastButton;
  std::array<bool, kStepFlagCount> FStepFlags{};
  int32_t FStep = 0;
  std::string FTreeFileName;
};

class TVOSkinTextureProjection : public TTextureEditionSkin {
  WB_CLASS(TVOSkinTextureProjection, TTextureEditionSkin)
 public:
  TVOSkinTextureProjection();
  void BindTree() override;

  TObject* TextureProjection = nullptr;

 protected:
  void PrepareAfterBinding() override;
  TObject* ProjectionItem() const override { return TextureProjection; }
  bool ExpandsScannedFile() const override { return false; }
};
