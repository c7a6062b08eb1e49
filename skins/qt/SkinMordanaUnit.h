#pragma once
// The skin of the verify-DMC edition (14): a verify-DMC feature tree
// opened, its geometry shown and the editor of its "Verify DMC" item opened
// at once. The skin has no process or view buttons of its own; the work
// happens in that editor.

#include <string>

#include "skins/SkinUnit.h"

// The picture store of a skin's process buttons: ImageNN.png in a folder
// below the program's Images folder. The verify-DMC skin has no buttons and
// shows none; the scanner verification skin's store descends from it.
class TSkinMordanaIconModule {
 public:
  explicit TSkinMordanaIconModule(std::string folder = "Mordana") : FFolder(std::move(folder)) {}
  virtual ~TSkinMordanaIconModule() = default;
  const std::string& Folder() const { return FFolder; }
  // The picture file of Index; empty for a negative index.
  std::string ImageList1(int32_t index) const;

 private:
  std::string FFolder;
};

class TSkinMordana : public TSkin {
  WB_CLASS(TSkinMordana, TSkin)
 public:
  TSkinMordana();
  ~TSkinMordana() override;

  // With command-line arguments or a name: true when Name is an existing
  // ".qvm" file (both tree names take it); otherwise the open dialog.
  bool ChooseTreeFile(const std::string& treeFile) override;
  // True when the open dialog gave an existing ".qvm" file.
  bool AskTreeFile();
  // The tree loaded, perspective on, the toolbars, the binding, "File
  // Geometry" expanded and the editor of "Verify DMC" opened.
  bool Start() override;
  void CreateToolbars() override;
  void BindTree();

  const std::string& GetTreeToLoad() const { return FTreeToLoad; }
  const TSkinMordanaIconModule& IconModule() const { return FIconModule; }

  TObject* FileGeometry = nullptr;
  TObject* Model1 = nullptr;
  TObject* Model2 = nullptr;
  TObject* VerifyDMC = nullptr;

 private:
  TSkinMordanaIconModule FIconModule;
  std::string FTreeToLoad;
  std::string FTreeName;
  bool FPerspectiveClicked = false;
};
