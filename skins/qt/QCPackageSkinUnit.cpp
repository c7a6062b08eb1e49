// The skin of the quality-control package edition.

#include "skins/qt/QCPackageSkinUnit.h"

#include <algorithm>
#include <filesystem>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUIService.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnitLookup.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "skins/QCJobFileUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"

WB_REGISTER_CLASS(TQCPackageSkin);

namespace {

constexpr const char* kPackageTree = "QCPackageTree.qvm";
constexpr const char* kNoInput = "Unable to find input file or input scan in tree.";
constexpr const char* kSourceFilter =
    "STL binary (*.stl)|*.stl|Points (*.pts)|*.pts|Points Advandced(*.pta)|*.pta|Scan points (*.scp)|*.scp|"
    "Ascii points (*.asc)|*.asc|VRML file (*.WRL)|*.WRL|Ply file (*.PLY)|*.PLY|Difference Map (*.dfm)|*.dfm|"
    "Quorin file (*.qvm)|*.qvm";

// False for null, so siblings and selections can be passed in unchecked.
bool IsModelNode(const TFeatureTreeItem* item) { return item && IsModelNodeKind(TAssyForm::KindOf(item)); }

// These kinds are both what InsertPreprocessOperation agrees to insert and what it accepts as a
// selected neighbour to insert after.
bool IsPreprocessKind(TAssyFeature k) {
  return k == afORefine || k == afODecimate || k == afOReduce || k == afOSelection || k == afOTriangulate ||
         k == afODelete || k == afOTransform || k == afOCleanup;
}

// Used to choose the alignment folder and to recognise a selected alignment that a new one should
// follow.
bool IsAlignmentKind(TAssyFeature k) {
  return k == afIFreeAlign || k == afI3PointsAlign || k == afINPointsAlign || k == afIFeatureAlign ||
         k == afIBestFitAlign;
}

// The folder an inspection goes into; afNone for a kind no rule places.
TAssyFeature FolderOfInspection(TAssyFeature k) {
  switch (k) {
    case afIDistMeasure:
    case afIAngleMeasure:
    case afIFlatnessMeasure:
      return afNMeasures;
    case afIPlaneExtract:
    case afIPointExtract:
    case afILineExtract:
    case afISplineExtract:
    case afIHoleExtract:
    case afICylinderExtract:
    case afI2DSliceExtract:
      return afNGeometricFeatures;
    case afIDifferenceMap:
    case afIDifferenceMapB:
    case afIGenerateReport:
      return afNDifferenceMaps;
    default:
      return IsAlignmentKind(k) ? afNAlignOperations : afNone;
  }
}

void Show(const std::string& text) { ShowMessageWide(text); }

constexpr const char* kPresets = "Pelvara_QC.xml";

}  // namespace

TQCPackageSkin::TQCPackageSkin() : FJob(std::make_unique<TniLookup>()) {}

TQCPackageSkin::~TQCPackageSkin() = default;

TAssyForm* TQCPackageSkin::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

std::string TQCPackageSkin::JobValue(const std::string& key) const { return FJob->Lookup(key); }

// ---- Choosing the tree and starting

bool ChooseQCMacro(ISkinHost* host, const std::string& treeFile, std::string& tree, std::string& jobFile,
                   TniLookup& job) {
  if (host) host->PresetFileDialog("OpenDialogModel", {"", "*.qvm", "Quorin file (*.qvm)|*.qvm", ""});
  // A static empty list keeps the reference below valid when there is no host.
  static const std::vector<std::string> none;
  const std::vector<std::string>& args = host ? host->Arguments() : none;
  // A tree named by the caller wins over the program arguments, but it has to exist; there is no
  // fall back to the dialog.
  if (!treeFile.empty()) {
    if (!IsExistingTreeFile(treeFile)) return false;
    tree = treeFile;
    return true;
  }
  // Only a start without arguments asks the user, and an empty answer ends the choice with false.
  if (args.empty()) {
    tree = AskExistingTreeFile(host);
    return !tree.empty();
  }
  // Any other arguments than "-i" with a job file are refused without asking.
  if (args.size() < 2 || args[0] != "-i") return false;
  try {
    job.LoadFromFile(NativePath(args[1]));
  } catch (const Exception& e) {
    Show(e.Message());
    return false;
  }
  // Set only after the job file has loaded, so a job that cannot be read leaves the caller's job
  // file name alone.
  jobFile = args[1];
  // The path may be empty or name a file that is gone; ChooseTreeFile puts the edition's own tree
  // in its place.
  tree = job.Lookup("TREEPATH");
  return true;
}

TFeatureTreeItem* QCModelNodeOf(TFeatureTreeItem* source) {
  if (!source) return nullptr;
  // Only direct children are looked at and the first model node wins, so with several nodes in a
  // branch this is the one before its operations.
  for (TFeatureTreeItem* child = source->GetFirstChild(); child; child = child->GetNextSibling())
    if (IsModelNode(child)) return child;
  return nullptr;
}

bool TQCPackageSkin::ChooseTreeFile(const std::string& treeFile) {
  ISkinHost* host = GetHost();
  if (!ChooseQCMacro(host, treeFile, FTreeFile, FJobFile, *FJob)) return false;
  // Without a job the chosen tree is taken as it is; the fallback and the hidden toolbar below are
  // for jobs.
  if (!InJob()) return true;
  if (host) host->SetControlVisible("ToolbarSkin", false);
  if (FTreeFile.empty() || !FileExists(NativePath(FTreeFile)))
    FTreeFile = GlobalBaseProperty().ProgramFolder + kPackageTree;
  return true;
}

bool TQCPackageSkin::Start() {
  TAssyForm* doc = Document();
  if (!doc) return false;
  ISkinHost* host = GetHost();
  if (host) {
    host->PresetFileDialog("SaveDialogFeatureTree", {"", FTreeFile, "", ""});
    host->SetControlVisible("QCPackageMainMenu", true);
    for (const char* bar : {"ToolBarQCPackageTools1", "ToolbarQCPackageFile", "ToolbarNFeatures", "ToolbarQuorin2"})
      host->SetControlVisible(bar, true);
  }
  // The toolbars come before the tree is loaded, which also means automatic rebuilding is already
  // off when LoadTreeFile runs.
  CreateToolbars();
  if (host) host->SetDocumentCaption(*doc, FTreeFile);
  // A document the main window made has its root already.
  if (!doc->GetRootItem()) doc->InitFeatureTree();
  doc->LoadTreeFile(NativePath(FTreeFile));
  if (host) host->RedrawMainWindow();
  // The job's models go into features of the loaded tree, so this has to follow LoadTreeFile. A
  // failure here ends the program rather than leaving a macro open without its job files.
  if (InJob()) {
    try {
      OpenJobModels();
    } catch (const Exception& e) {
      Show("Not possible to extract macro files (" + e.Message() + ")");
      if (host) host->Terminate();
      return false;
    }
  }
  LoadQCDefaults();
  return true;
}

void TQCPackageSkin::CreateToolbars() {
  TSkin::CreateToolbars();
  // Set after the base call, so it holds whatever that call does with the setting.
  GlobalMordanaProperty().AutoRebuild = false;
}

void TQCPackageSkin::LoadQCDefaults() {
  // An installation without the edition's presets still opens its macros.
  if (FileExists(UserProgramFileName(kPresets))) LoadDefaults(kPresets, "SkinDefinitions");
}

void TQCPackageSkin::OpenJobModels() {
  auto loadInto = [&](TAssyFeature kind, const char* key) {
    // A tree without this source, or one whose data is not a file form, is skipped without a
    // message.
    TFeatureTreeItem* item = FindKind(kind);
    auto* form = item ? dynamic_cast<TSFileFeatureForm*>(item->GetData()) : nullptr;
    if (!form) return;
    // The reload handler gets no file name of its own, so the name must be in the form before it
    // is called.
    form->SetFileName(FindQCModelFile(FJob->Lookup(key)));
    form->PopupMenuMR_ReloadFileClick(nullptr);
  };
  loadInto(afSInputFile, "SELECTEDINPUTMODELPATH");
  loadInto(afSReferenceFile, "SELECTEDREFERENCEMODELPATH");
  if (TFeatureTreeItem* scan = FindKind(afSScan); scan && GetHost()) {
    TniLookup sequence;
    // The sequence is found in two steps: the job names a local sequence file, and that file's
    // entry names the one shown in the scan form.
    sequence.LoadFromFile(FindQCModelFile(FJob->Lookup("LOCALSCANSEQFILEPATH")));
    ISkinForms& forms = GetHost()->Forms();
    forms.SetControlValue(scan->GetData(), "Edit_SequenceFile", sequence.Lookup("GRAVIKSCANSEQFILEPATH"));
    // The scan writes its points where the job expects the input model: a job path of job/part
    // gives job/part.pta.
    forms.SetControlValue(scan->GetData(), "Edit_OutputFile", FJob->Lookup("SELECTEDINPUTMODELPATH") + ".pta");
  }
}

// ---- Finding the tree's roles

TFeatureTreeItem* TQCPackageSkin::FindKind(TAssyFeature kind) const {
  TAssyForm* doc = Document();
  return doc ? doc->FindItemOfKind(kind) : nullptr;
}

TFeatureTreeItem* TQCPackageSkin::ModelNodeOf(TFeatureTreeItem* source) const { return QCModelNodeOf(source); }

TFeatureTreeItem* TQCPackageSkin::InputModelNode() const {
  // The input file is preferred and the scan is the fallback; the reference model is never taken
  // as the input.
  if (TFeatureTreeItem* node = ModelNodeOf(FindKind(afSInputFile))) return node;
  return ModelNodeOf(FindKind(afSScan));
}

TFeatureTreeItem* TQCPackageSkin::Finish(TObject* feature) {
  IFeatureInterface* f = GetFeatureInterface(feature);
  if (!f) return nullptr;
  // The document is dereferenced unchecked, so callers must have made sure that there is one.
  TAssyForm& doc = *Document();
  TFeatureTreeItem* item = f->GetTreeItem();
  // The state is set before the editor opens, since automatic rebuilding is off in this skin and
  // the new feature has not been computed.
  f->SetState(rsNeedsRebuild);
  doc.DeselectAll();
  // The new item becomes the only selection, so a following insertion is placed relative to it.
  item->SetSelected(true);
  if (item->GetParent()) item->GetParent()->SetExpanded(true);
  doc.EditItem(item);
  return item;
}

// ---- Insertion

TFeatureTreeItem* TQCPackageSkin::InsertByKind(TAssyFeature kind) {
  // The letter of the kind's family picks the insertion routine; operations outside the preprocess
  // kinds and unknown families give null.
  switch (AssyFeatureFamily(kind)) {
    case 'S':
      return InsertSourceFile(kind);
    case 'N':
      return InsertFolder(kind);
    case 'I':
      return InsertInspection(kind);
    case 'O':
      return IsPreprocessKind(kind) ? InsertPreprocessOperation(kind) : nullptr;
    default:
      return nullptr;
  }
}

void TQCPackageSkin::PresetSourceDialog() {
  if (GetHost())
    GetHost()->PresetFileDialog("OpenDialogModel", {"*.*", "*.stl;*.pts;*.pta;*.asc;*.wrl;*.ply", kSourceFilter, ""});
}

TFeatureTreeItem* TQCPackageSkin::InsertSourceFile(TAssyFeature kind) {
  TAssyForm* doc = Document();
  if (!doc || (kind != afSInputFile && kind != afSReferenceFile && kind != afSScan)) return nullptr;
  // A macro inspects either a model file or a scan, never both.
  if ((kind == afSInputFile && FindKind(afSScan)) || (kind == afSScan && FindKind(afSInputFile))) return nullptr;
  // An existing source of this kind is not doubled: its form is simply opened again through
  // Finish.
  TFeatureTreeItem* item = FindKind(kind);
  if (!item) {
    // A scan needs the origin or the logo as the parent of its preferences, so this is tested
    // before anything is added to the tree.
    if (kind == afSScan && !FindKind(afPOrigin) && !FindKind(afILogo)) {
      Show("P-feature needs the Quorin-logo or the Origin at the top of the tree");
      return nullptr;
    }
    IFeatureInterface* f = GetFeatureInterface(doc->AddFeature(kind, nullptr, "NONE", false, false));
    if (!f) return nullptr;
    item = f->GetTreeItem();
    // A source needs a model node below it, because operations and inspections look for their
    // input there. AssignModels runs once the node is in place.
    if (!ModelNodeOf(item)) doc->AddFeature(afPModel, item, "NONE", /*asChild=*/true, false);
    doc->AssignModels();
    item->SetExpanded(true);
    if (kind == afSScan) {
      // The origin is preferred when the tree has both.
      TFeatureTreeItem* anchor = FindKind(afPOrigin);
      if (!anchor) anchor = FindKind(afILogo);
      doc->AddFeature(afPSkinScanPref, anchor, "NONE", /*asChild=*/true, false);
      if (GetHost())
        GetHost()->Forms().SetControlValue(item->GetData(), "Edit_OutputFile",
                                           FJob->Lookup("SELECTEDINPUTMODELPATH") + ".pta");
      // The presets are loaded again because the scan features did not exist when Start loaded
      // them.
      LoadQCDefaults();
    }
  }
  // The file dialog must be prepared before Finish opens the editor from which it can be called
  // up.
  PresetSourceDialog();
  return Finish(item->GetData());
}

TFeatureTreeItem* TQCPackageSkin::InsertFolder(TAssyFeature kind) {
  TAssyForm* doc = Document();
  if (!doc || AssyFeatureFamily(kind) != 'N') return nullptr;
  // Null here also means that the folder already exists; FolderFor is the call that reuses it.
  if (FindKind(kind)) return nullptr;
  // Folders stand before the first model source, so that the sources'
  // branches stay together at the end of the tree.
  TFeatureTreeItem* before = nullptr;
  // The loop stops at the first match, so with tops of origin, folder and afSFile the new folder
  // goes in at index 2, ahead of afSFile.
  for (int32_t i = 0; i < doc->FeatureTree.TopCount() && !before; ++i) {
    TFeatureTreeItem* top = doc->FeatureTree.GetTopItem(i);
    const TAssyFeature k = TAssyForm::KindOf(top);
    if (k == afSFile || k == afSShape || k == afSScan || k == afSMerge) before = top;
  }
  // When none of these sources stands at the top level, the folder is added without a neighbour to
  // go before.
  TObject* made =
      before ? doc->InsertTopLevelFeature(kind, before, "NONE") : doc->AddFeature(kind, nullptr, "NONE", false, false);
  IFeatureInterface* f = GetFeatureInterface(made);
  if (!f) return nullptr;
  return f->GetTreeItem();
}

TFeatureTreeItem* TQCPackageSkin::FolderFor(TAssyFeature folderKind) {
  if (TFeatureTreeItem* folder = FindKind(folderKind)) return folder;
  return InsertFolder(folderKind);
}

TFeatureTreeItem* TQCPackageSkin::InsertPreprocessOperation(TAssyFeature kind) {
  TAssyForm* doc = Document();
  if (!doc || !IsPreprocessKind(kind)) return nullptr;
  // The selection decides the place: before a selected model node, as a child of a selected
  // source, or after a selected operation. Anything else puts the operation before the input's
  // model node.
  TFeatureTreeItem* sel = doc->FeatureTree.GetSelected();
  const TAssyFeature selKind = sel ? TAssyForm::KindOf(sel) : afNone;
  TObject* made = nullptr;
  if (IsModelNode(sel)) {
    made = doc->InsertFeature(kind, sel, "NONE", false, /*insertBefore=*/true, false);
  } else if (selKind == afSInputFile || selKind == afSScan) {
    made = doc->AddFeature(kind, sel, "NONE", /*asChild=*/true, false);
  } else if (sel && (IsPreprocessKind(selKind) || selKind == afOSaveModel)) {
    made = doc->InsertFeature(kind, sel, "NONE", false, /*insertBefore=*/false, false);
  } else {
    TFeatureTreeItem* node = InputModelNode();
    if (!node) {
      Show(kNoInput);
      return nullptr;
    }
    made = doc->InsertFeature(kind, node, "NONE", false, /*insertBefore=*/true, false);
  }
  IFeatureInterface* f = GetFeatureInterface(made);
  if (!f) return nullptr;
  // Missing nodes are filled in on both sides. Selecting M2 in M1, O1, M2 first gives M1, O1, new,
  // M2; O1 is no model node, so one is added between O1 and the new operation, while M2 already
  // serves as its output.
  TFeatureTreeItem* item = f->GetTreeItem();
  // Each operation reads the model node before it and writes the one after.
  if (!IsModelNode(item->GetPrevSibling()))
    doc->InsertFeature(afPModel, item, "NONE", false, /*insertBefore=*/true, false);
  if (!IsModelNode(item->GetNextSibling()))
    doc->InsertFeature(afPModel, item, "NONE", false, /*insertBefore=*/false, false);
  // The chain of nodes has changed, so the models are assigned anew before the editor opens.
  doc->AssignModels();
  return Finish(made);
}

TFeatureTreeItem* TQCPackageSkin::InsertInspection(TAssyFeature kind) {
  TAssyForm* doc = Document();
  if (!doc || AssyFeatureFamily(kind) != 'I') return nullptr;
  const TAssyFeature folderKind = FolderOfInspection(kind);
  // Flatness measures and 3-point alignments are made from other
  // inspections' results, which these buttons cannot give them.
  if (folderKind == afNone || kind == afIFlatnessMeasure || kind == afI3PointsAlign) return nullptr;
  TFeatureTreeItem* sel = doc->FeatureTree.GetSelected();
  // Selecting a model node counts as selecting the source that owns it.
  TFeatureTreeItem* selSource = IsModelNode(sel) ? sel->GetParent() : sel;
  const TAssyFeature selKind = selSource ? TAssyForm::KindOf(selSource) : afNone;
  TFeatureTreeItem* input = nullptr;
  // These extractions work on the model the user selected, which may be the reference; all other
  // kinds work on the input model.
  const bool onSelection = kind == afIPlaneExtract || kind == afILineExtract || kind == afISplineExtract ||
                           kind == afICylinderExtract || kind == afIPointExtract;
  if (onSelection) {
    if (selKind == afSInputFile || selKind == afSReferenceFile || selKind == afSScan) input = ModelNodeOf(selSource);
    // With a point extraction selected, the next one goes to the input model, so points can be
    // added in a row without selecting the model again.
    if (!input && kind == afIPointExtract && sel && TAssyForm::KindOf(sel) == afIPointExtract) input = InputModelNode();
    // A plane is then extracted from the model the next click in the view
    // picks.
    FPickPlaneModel = !input && kind == afIPlaneExtract;
    // Without a usable model nothing is inserted. For a plane the flag set above makes
    // ViewMouseDown try again with the next click.
    if (!input) return nullptr;
  } else {
    input = InputModelNode();
    if (!input) {
      Show(kNoInput);
      return nullptr;
    }
  }
  // The folder is made only once an input is known, so a refused inspection leaves no empty folder
  // behind.
  TFeatureTreeItem* folder = FolderFor(folderKind);
  if (!folder) return nullptr;
  TObject* made = nullptr;
  // A new alignment goes directly after the selected one in the same folder; otherwise the
  // inspection becomes a child of the folder.
  if (IsAlignmentKind(kind) && sel && IsAlignmentKind(TAssyForm::KindOf(sel)) && sel->GetParent() == folder)
    made = doc->InsertFeature(kind, sel, "NONE", false, /*insertBefore=*/false, false);
  else
    made = doc->AddFeature(kind, folder, "NONE", /*asChild=*/true, false);
  if (!made) return nullptr;
  if (auto* link = dynamic_cast<IInspectedModelLink*>(made)) {
    link->LinkModelNode(nullptr);
    link->LinkModelNode(input);
  }
  // These kinds also get the reference model as a link. Without a reference file the feature is
  // still made, only without that link.
  if (kind == afIBestFitAlign || kind == afI2DSliceExtract || kind == afIDifferenceMap || kind == afIDifferenceMapB)
    if (TFeatureTreeItem* reference = ModelNodeOf(FindKind(afSReferenceFile)))
      if (IFeatureInterface* f = GetFeatureInterface(made)) f->AddFeatureLink(reference);
  return Finish(made);
}

bool TQCPackageSkin::ViewMouseDown(TMouseButton /*button*/, TShiftState shift, int32_t x, int32_t y) {
  if (!FPickPlaneModel) return false;
  // Cleared before the pick, so a click that hits no item ends the waiting. A click on an
  // unsuitable item sets it again inside InsertInspection.
  FPickPlaneModel = false;
  TAssyForm* doc = Document();
  TFeatureTreeItem* item = doc ? doc->PickItemAt(x, y) : nullptr;
  if (!item) return false;
  // InsertInspection reads its model from the selection, so the picked item has to be selected
  // first.
  doc->DeselectAll();
  item->SetSelected(/*value=*/true);
  if (!InsertInspection(afIPlaneExtract)) return false;
  if (ISkinHost* host = GetHost()) host->ClickControlDown("BtnOSelectionPlane", true);
  // The same click is passed on after the plane button is pressed, so the user need not click
  // twice to begin the selection.
  doc->GLWinMouseDown(mbLeft, shift, x, y);
  return true;
}

// ---- The tree's keys

void TQCPackageSkin::FeatureTreeKeyDown(TObject* /*sender*/, int32_t& key, TShiftState /*shift*/) {
  TAssyForm* doc = Document();
  if (!doc) return;
  TFeatureTreeItem* item = doc->FeatureTree.GetSelected();
  // The focused item stands in when nothing is selected.
  if (!item) item = doc->FeatureTree.GetFocused();
  // The root can be neither deleted nor renamed from the keyboard.
  if (!item || item == doc->GetRootItem()) return;
  if (key == kVKDelete) {
    DeleteByFamily(item);
    // A zero key marks the key as handled; keys not dealt with here stay unchanged.
    key = 0;
  } else if (key == kVKF2) {
    GetFeatureUIService().ShowRenameDialog(item);
    key = 0;
  }
}

void TQCPackageSkin::DeleteByFamily(TFeatureTreeItem* item) {
  TAssyForm* doc = Document();
  if (!doc || !item || item == doc->GetRootItem()) return;
  if (AssyFeatureFamily(TAssyForm::KindOf(item)) != 'O') {
    // A folder's branch goes with it; inspections, sources and parts alone.
    doc->DeleteItem(item);
    return;
  }
  // An operation takes the model node it read with it; the node after it
  // then reads what that node read, in the state it had.
  TFeatureTreeItem* before = IsModelNode(item->GetPrevSibling()) ? item->GetPrevSibling() : nullptr;
  // Both neighbours are looked up before anything is deleted. In M1, O, M2 the operation and M1
  // go, and M2 stays with the state M1 had.
  TFeatureTreeItem* after = IsModelNode(item->GetNextSibling()) ? item->GetNextSibling() : nullptr;
  if (before && after)
    if (IFeatureInterface* from = GetFeatureInterface(before->GetData()))
      if (IFeatureInterface* to = GetFeatureInterface(after->GetData())) to->SetState(from->GetState());
  doc->DeleteItem(item);
  if (before) doc->DeleteItem(before);
  // The remaining nodes have new neighbours, so their models are assigned again.
  doc->AssignModels();
}

// ---- Saving

void TQCPackageSkin::CopyJobModels() {
  auto copyModel = [&](TAssyFeature kind, const char* key) {
    TFeatureTreeItem* item = FindKind(kind);
    auto* form = item ? dynamic_cast<TSFileFeatureForm*>(item->GetData()) : nullptr;
    const std::string target = FJob->Lookup(key);
    // A source that is absent or has no file, or a job without this key, leaves nothing to copy.
    if (!form || target.empty() || form->GetFileName().empty()) return;
    // The job gives the target without an extension, so the source's is added in lower case:
    // Part.STL with target job/input becomes job/input.stl.
    std::string ext = std::filesystem::path(NativePath(form->GetFileName())).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string copy = target + ext;
    // On a second save the form already names the copy, and the comparison keeps the file from
    // being copied onto itself.
    if (NativePath(copy) != NativePath(form->GetFileName()) &&
        !FileCopyEx(NativePath(form->GetFileName()), NativePath(copy), /*overwrite=*/true))
      throw EInOutError("Unable to copy " + form->GetFileName() + " to " + copy);
    // The feature now names the copy, so the tree saved afterwards refers to the job's files and
    // not to the user's original.
    form->SetFileName(copy);
  };
  copyModel(afSInputFile, "SELECTEDINPUTMODELPATH");
  copyModel(afSReferenceFile, "SELECTEDREFERENCEMODELPATH");
  if (TFeatureTreeItem* scan = FindKind(afSScan); scan && GetHost()) {
    TniLookup sequence;
    // Writes the entry that OpenJobModels reads back when the job is opened again.
    sequence.SetValue("GRAVIKSCANSEQFILEPATH", GetHost()->Forms().ControlValue(scan->GetData(), "Edit_SequenceFile"));
    SaveLookupToFile(NativePath(FJob->Lookup("LOCALSCANSEQFILEPATH")), sequence);
  }
}

bool TQCPackageSkin::SaveTree(const std::string& fileName) {
  TAssyForm* doc = Document();
  if (!doc) return false;
  try {
    // The models are copied first because this changes the file names that the tree is about to
    // store.
    if (InJob()) CopyJobModels();
    if (!doc->SaveTreeFile(NativePath(fileName))) return false;
    // The job is answered only after the tree has been written, so a failed save sends no answer.
    // The last argument tells whether the macro uses a scan.
    if (InJob()) AnswerQCJob(FJobFile, /*scanKey=*/true, FindKind(afSScan) != nullptr);
    // The reports are written outside a job as well, with whatever the lookup returns for the two
    // names.
    WriteQCReports(doc->FeatureTree.GetFirst(), FJob->Lookup("XMLINSTANT"), FJob->Lookup("XMLTREND"));
  } catch (const Exception& e) {
    // An exception from any step ends as a message and false; what earlier steps wrote stays in
    // place.
    Show(e.Message());
    return false;
  }
  return true;
}
