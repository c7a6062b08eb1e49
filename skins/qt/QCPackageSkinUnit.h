#pragma once
// The skin of the quality-control package edition (16), where inspection
// macros are built: a feature tree with an input model (a file or a scan),
// a reference model, pre-processing operations, folders of alignments,
// extractions, measures and difference maps, and a report. It has no
// process buttons: the main window shows its quality-control menu and
// toolbars, whose buttons insert through this skin. Its save writes the
// instant and trend XML reports too. An outside program drives it with
// "-i" and a job file (skins/QCJobFileUnit.h).

#include <memory>
#include <string>

#include "features/AssemblyFormUnit.h"
#include "skins/SkinUnit.h"

class ISkinHost;
class TAssyForm;
class TFeatureTreeItem;
class TniLookup;

// How both quality-control editions choose their macro: a given tree must
// be an existing ".qvm" file; without arguments the open dialog asks for
// one; otherwise the command line must be "-i" and a job file, which is
// read into Job (JobFile is then its name). False: nothing to open.
bool ChooseQCMacro(ISkinHost* host, const std::string& treeFile, std::string& tree, std::string& jobFile,
                   TniLookup& job);
// The first model node among Source's children; null for none.
TFeatureTreeItem* QCModelNodeOf(TFeatureTreeItem* source);

class TQCPackageSkin : public TSkin {
  WB_CLASS(TQCPackageSkin, TSkin)
 public:
  TQCPackageSkin();
  ~TQCPackageSkin() override;

  // A given tree must be an existing ".qvm" file; without arguments and a
  // tree the open dialog asks for one. Otherwise the command line must be
  // "-i" and a job file: its "TREEPATH" names the tree (the shipped
  // "QCPackageTree.qvm" when that file does not exist) and its five model
  // and report paths are kept.
  bool ChooseTreeFile(const std::string& treeFile) override;
  // The quality-control menu and toolbars, the tree loaded and, with "-i",
  // the job's models opened in the tree's sources. A job whose models
  // cannot be found shows "Not possible to extract macro files (...)" and
  // ends the program; false then.
  bool Start() override;
  void CreateToolbars() override;

  // The insertions of the main window's quality-control buttons, by kind
  // ("af" + the button's name without its first five characters). Each
  // answers the new item, or null when the rules add nothing.
  TFeatureTreeItem* InsertSourceFile(TAssyFeature kind);
  TFeatureTreeItem* InsertFolder(TAssyFeature kind);
  TFeatureTreeItem* InsertPreprocessOperation(TAssyFeature kind);
  TFeatureTreeItem* InsertInspection(TAssyFeature kind);
  // Any of the four by the kind's family; null for a kind of no rule.
  TFeatureTreeItem* InsertByKind(TAssyFeature kind);

  // After an "Extract plane" that found no model to extract from, the next
  // click in the view picks the model under the cursor, selects its item
  // and adds the plane extraction for it; the main window's plane
  // selection goes on and the click reaches the new extraction's editor
  // as a left mouse-down. Any other click is the document's.
  bool ViewMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool PickingPlaneModel() const { return FPickPlaneModel; }

  // Delete removes the selected item by its family, F2 renames it.
  void FeatureTreeKeyDown(TObject* sender, int32_t& key, TShiftState shift) override;
  void DeleteByFamily(TFeatureTreeItem* item);

  // The tree saved to FileName (the job's models copied to the job's
  // paths first with "-i", the job answered after), then both reports.
  bool SaveTree(const std::string& fileName);

  const std::string& GetTreeFile() const { return FTreeFile; }
  bool InJob() const { return !FJobFile.empty(); }
  std::string JobValue(const std::string& key) const;

 private:
  TAssyForm* Document() const;
  TFeatureTreeItem* FindKind(TAssyFeature kind) const;
  TFeatureTreeItem* ModelNodeOf(TFeatureTreeItem* source) const;
  TFeatureTreeItem* InputModelNode() const;
  TFeatureTreeItem* FolderFor(TAssyFeature folderKind);
  TFeatureTreeItem* Finish(TObject* feature);
  void OpenJobModels();
  void CopyJobModels();
  void PresetSourceDialog();
  void LoadQCDefaults();

  std::string FJobFile;
  std::unique_ptr<TniLookup> FJob;
  std::string FTreeFile;
  bool FPickPlaneModel = false;
};
