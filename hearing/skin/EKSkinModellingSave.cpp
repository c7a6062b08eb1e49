// The decisions of the modelling skin's final save that stand apart from
// its forms: names, formats, frames, order references and the save folder.

#include "hearing/skin/EKSkinModellingSave.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niBasicFileFormatUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "skins/SafeNameUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/OShellFeatureUnit.h"

namespace {

// ModellingSaveDirectory reads the folder through this key and value name and
// StoreModellingSaveDirectory writes it, so a change to either name makes the folders remembered
// so far unreachable.
constexpr const char* kSaveRegistryKey = "SOFTWARE\\Quorin\\Ostrava";
constexpr const char* kSaveDirectoryValue = "SaveDirectory";

// Separators of either kind count alike, so that a folder written with "\"
// matches a reference written with "/".
bool SamePathText(std::string_view a, std::string_view b) {
  // The lengths are compared unnormalised, so a doubled separator or a "." segment makes two
  // spellings of one folder differ. OrderRelativeReference relies on equal lengths when it cuts
  // the matched part off by count.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (IsPathSeparator(a[i]) && IsPathSeparator(b[i])) continue;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for letters outside ASCII.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The matrix is taken by value because the inversion works in place; the caller's placement stays
// as it was.
TMatrix4x4f Inverse(TMatrix4x4f m) {
  // A singular placement leaves the partial result, as the editors do.
  MatrixInvert4x4f(m);
  return m;
}

// The two arguments are the sine and cosine of the angle, so 1 and 0 turn by 90 degrees and -1 and
// 0 by -90 degrees, with no rounding from a computed sine.
TMatrix4x4f QuarterTurnX(float sign) { return RotationMatrixX4x4f(sign, 0.0f); }
TMatrix4x4f QuarterTurnZ(float sign) { return RotationMatrixZ4x4f(sign, 0.0f); }

}  // namespace

// The format follows the file that the order already names: a reference ending in .hps keeps that
// format, and anything else, an empty reference included, gives stl. The result has no dot, so
// callers add it.
std::string ModellingOutputExt(const std::string& reference) {
  return ExtractFileExtUpper(reference) == "HPS" ? "hps" : "stl";
}

// The name is handed back unchanged when it passes. A refusal arrives as an exception, which
// SaveOutput catches around this call, so the refused text does not reach FOutputBase.
std::string CheckedOutputBase(const std::string& typedID) {
  CheckNamePart(typedID, "ID");
  return typedID;
}

// The products apply from right to left: the inverse placement brings the model into the
// electronics' own frame, then come the turn about X, the turn about Z and the shift along Z. The
// placement's origin therefore ends at (0, 0, 3), since neither turn moves it. Swapping the
// factors would change the result.
TMatrix4x4f MillingModelMatrix(const TMatrix4x4f& placement) {
  TMatrix4x4f m = MatrixMultiply4x4f(QuarterTurnX(-1.0f), Inverse(placement));
  m = MatrixMultiply4x4f(QuarterTurnZ(1.0f), m);
  return MatrixMultiply4x4f(TranslationMatrixZ4x4f(3.0f), m);
}

// Both cases first bring the model into a local frame and then share the quarter turn about X. The
// fitting direction is read for the vertical exit alone, so the caller may leave it zero
// otherwise.
TMatrix4x4f PrinterModelMatrix(const TMatrix4x4f& placement, bool verticalExit, const TVector3f& fittingDirection) {
  TMatrix4x4f f;
  if (verticalExit) {
    TMatrix4x4f frame;
    TVector3f origin = PointTransform4x4f(MakeVector3f(0, 0, 0), placement);
    TVector3f reversed = MakeVector3f(-fittingDirection.X, -fittingDirection.Y, -fittingDirection.Z);
    // Here f stands where the inverse placement stands in the other case; the frame itself is not
    // used further. The origin is still the placement's, while the orientation comes from the
    // reversed fitting direction.
    FrameMatricesFromDirection(reversed, origin, frame, f);
  } else {
    f = Inverse(placement);
  }
  return MatrixMultiply4x4f(QuarterTurnX(1.0f), f);
}

// The move is made on a copy because the source belongs to the document and would otherwise shift
// in the view and in later steps. A model without facets writes no file and gives false.
bool WriteMovedModelCopy(TSysModel& source, const TMatrix4x4f& m, const std::string& fileName) {
  TSysModel copy;
  copy.Assign(source);
  copy.TransformBy(m, /*TransformCornerNormals=*/true);
  if (copy.Facets.Count == 0) return false;
  copy.SaveToFile(fileName, nullptr);
  return true;
}

// The folder has to end in a separator. With "C:\Orders\" the reference "c:/orders/left.stl"
// becomes "left.stl"; without the final separator the rest would begin with one, and a sibling
// folder with a longer name would match too. A reference outside the folder comes back whole.
std::string OrderRelativeReference(const std::string& reference, const std::string& orderFolder) {
  if (orderFolder.empty() || reference.size() < orderFolder.size()) return reference;
  if (!SamePathText(std::string_view(reference).substr(0, orderFolder.size()), orderFolder)) return reference;
  return reference.substr(orderFolder.size());
}

// The ear's references are rewritten in place, so the models and the tree must have put their full
// names there before. Without an order file name there is no folder to strip and they stay as they
// are.
void MakeOrderReferencesRelative(THNItem_Ear& ear, const std::string& orderFileName) {
  const std::string folder = ExtractFilePath(orderFileName);
  for (std::string* reference : {&ear.ScanModel, &ear.PrintModel, &ear.MillModel, &ear.ModelTree, &ear.FaceplateModel})
    *reference = OrderRelativeReference(*reference, folder);
}

// An empty result means that nothing is missing, and SaveModel uses it as that test. With both
// missing, the default texts give "Vent, Transducer exit".
std::string SaveMissingList(bool ventMissing, bool exitMissing, const std::string& ventText,
                            const std::string& exitText) {
  std::string list = ventMissing ? ventText : std::string();
  if (exitMissing) list += (list.empty() ? "" : ", ") + exitText;
  return list;
}

// The whole path is compared, so a ModellingTree.qvm saved in some other folder counts as an
// ordinary tree and is not reset.
bool IsModellingTemplateTreeName(const std::string& treeFileName, const std::string& programFolder) {
  return SamePathText(treeFileName, IncludeTrailingSlashW(programFolder) + "ModellingTree.qvm");
}

// The first folder that is not empty wins: the customization's, then the one remembered in the
// registry, then the program's. A registry value that exists but is empty falls through as well.
std::string ModellingSaveDirectory(const TjaOstravaCustomization* customization, const std::string& programFolder) {
  std::string folder;
  if (customization && customization->GetFolders()) folder = customization->GetFolders()->Save;
  if (folder.empty()) {
    TRegistry registry;
    if (registry.OpenKeyReadOnly(kSaveRegistryKey) && registry.ValueExists(kSaveDirectoryValue))
      folder = registry.ReadString(kSaveDirectoryValue);
  }
  if (folder.empty()) folder = programFolder;
  return folder.empty() ? folder : IncludeTrailingSlashW(folder);
}

// If the key cannot be opened, nothing is stored and nothing is reported; the next lookup then
// finds the earlier value or falls back to the program folder.
void StoreModellingSaveDirectory(const std::string& folder) {
  TRegistry registry;
  if (registry.OpenKey(kSaveRegistryKey, /*canCreate=*/true)) registry.WriteString(kSaveDirectoryValue, folder);
}

namespace {

// The model of a bound model node, whichever kind of node holds it.
TSysModel* FieldModel(const TekSkinModelling& skin, std::string_view field) {
  // A document of another kind and a field without a node both give null, which HasFacets turns
  // into a skipped file.
  auto* document = dynamic_cast<TAssyForm*>(skin.GetDocument());
  TFeatureTreeItem* item = skin.TreeFieldItem(field);
  return document && item ? document->GetItemModel(item) : nullptr;
}

bool HasFacets(TSysModel* model) { return model && model->Facets.Count > 0; }

// The impression can be held by a file feature or by a form, so both are tried. An empty result
// means that no name is known, and the order's scan reference is then left alone.
std::string ImpressionFileName(const TekSkinModelling& skin) {
  TObject* data = skin.FFileImpression;
  if (auto* feature = dynamic_cast<TSFileFeature*>(data)) return feature->GetFileName();
  if (auto* form = dynamic_cast<IFileSourceForm*>(data)) return form->GetSourceFileName();
  return std::string();
}

// The upright printer frame needs a transducer exit that was placed.
bool UprightExit(const TekSkinModelling& skin, TjaPrinterModelsRotation rotation, TVector3f& fittingDirection) {
  // The direction is written just before the true result; on false the caller's vector is
  // untouched.
  if (rotation != pmrVerticalTransducerExit || !skin.FNewTransducerExit) return false;
  const TVector3f ray = skin.FNewTransducerExit->FittingRayDirection;
  // A ray of almost no length stands for an exit that was not placed, which is also the state
  // ResetTemplateAfterSaveAs sets. A ray of (0, 0, 0.00005), for example, falls back to the
  // inverse placement.
  if (std::sqrt(double(ray.X) * ray.X + double(ray.Y) * ray.Y + double(ray.Z) * ray.Z) <= 1e-4) return false;
  skin.FNewTransducerExit->GetFittingDirection(fittingDirection);
  return true;
}

// An output name below the save folder. The base of a run started from an
// order is the tree's whole path up to its suffix, which already names
// the folder.
std::string BelowFolder(const std::string& folder, const std::string& name) {
  // With the folder "C:\Out\", the name "17_MillModel.stl" becomes "C:\Out\17_MillModel.stl",
  // while "C:\Orders\17_MillModel.stl" stays whole; prefixing that one would give a path with two
  // roots.
  return TekSkinModelling::IsAbsoluteFileName(name) ? name : folder + name;
}

// One model file: the offered name when automatic, else the dialog's
// choice; the written name, or empty when the dialog was cancelled.
std::string WriteOne(TekSkinModelling& skin, TSysModel& model, const TMatrix4x4f& m, bool automatic,
                     const std::string& offered, const std::string& filter, const std::string& folder,
                     bool followDialog) {
  std::string target = BelowFolder(folder, offered);
  if (!automatic) {
    ISkinHost* host = skin.GetHost();
    if (!host) return {};
    TSkinSaveDialog dialog;
    dialog.DefaultExt = "*." + ModellingOutputExt(offered);
    dialog.FileName = offered;
    dialog.Filter = filter;
    dialog.InitialDir = folder;
    // The model save-as dialogs start where this one does.
    GlobalBaseProperty().BrowseDirSaveModel = folder;
    // A cancelled dialog leaves before the file, the save folder or the order reference is
    // touched, and the caller goes on to the next model.
    if (!host->RunSaveDialog(dialog) || dialog.FileName.empty()) return {};
    target = ExtractFilePath(dialog.FileName).empty() ? folder + dialog.FileName : dialog.FileName;
    // The next dialog of the same save starts in the folder just chosen, because SaveOutputModels
    // reads FSaveFolder afresh for each file.
    if (followDialog) skin.FSaveFolder = ExtractFilePath(target);
  }
  return WriteMovedModelCopy(model, m, target) ? target : std::string();
}

}  // namespace

// Each model is written if it was chosen and has facets; command-line mode counts all of them as
// chosen and asks nothing. The ear may be null, in which case the files are written but no
// reference is recorded. The printer copies are not recorded in the order either.
void SaveOutputModels(TekSkinModelling& skin, const TModellingSaveChoices& choices, bool automatic, THNItem_Ear* ear) {
  const bool all = skin.FCommandLineMode;
  automatic = automatic || all;
  const std::string base = skin.FOutputBase;
  const std::string modelFilter = "STL binary file (*.stl)|*.stl|Himsa Packed Scan (*.hps)|*.hps";
  // The extension is taken before the first write replaces PrintModel, so the printer copies keep
  // the order's original format even if the user picks another one for the plain output model.
  const std::string printExt = ModellingOutputExt(ear ? ear->PrintModel : std::string());
  TjaOstravaCustomization* customization = skin.GetCustomization();

  TSysModel* shell = FieldModel(skin, "FModel29");
  if ((all || choices.OutputModel) && HasFacets(shell)) {
    std::string written = WriteOne(skin, *shell, IdentityMatrix4x4f, automatic, base + "_OutputModel." + printExt,
                                   modelFilter, IncludeTrailingSlashW(skin.FSaveFolder), true);
    if (!written.empty() && ear) ear->PrintModel = written;
  }

  if (TSysModel* mill = FieldModel(skin, "FModel11"); (all || choices.MillingModel) && HasFacets(mill)) {
    std::string written =
        WriteOne(skin, *mill, MillingModelMatrix(skin.FPlacementMatrix), automatic, base + "_MillModel.stl",
                 "STL file (*.stl)|*.stl", IncludeTrailingSlashW(skin.FSaveFolder), true);
    if (!written.empty() && ear) ear->MillModel = written;
  }

  const struct {
    bool chosen;
    const char* suffix;
    TjaPrinterModelsRotation rotation;
  } printers[] = {
      {choices.SLS, "_OutputModel_SLS.",
       customization ? customization->GetPrinterModels()->SLSRotation : pmrHorizontalFaceplate},
      {choices.SLA, "_OutputModel_SLA.",
       customization ? customization->GetPrinterModels()->SLARotation : pmrHorizontalFaceplate},
  };
  for (const auto& printer : printers) {
    if (!(all || printer.chosen) || !HasFacets(shell)) continue;
    TVector3f fitting{};
    const bool upright = UprightExit(skin, printer.rotation, fitting);
    const std::string printerFolder = customization ? customization->GetFolders()->SavePrinterModel : std::string();
    // With a save folder set in the customization, a printer dialog must not pull FSaveFolder away
    // from it; without one, the folder follows the user's choice as for the other models.
    const bool follow = !customization || customization->GetFolders()->Save.empty();
    WriteOne(skin, *shell, PrinterModelMatrix(skin.FPlacementMatrix, upright, fitting), automatic,
             base + printer.suffix + printExt, modelFilter,
             IncludeTrailingSlashW(printerFolder.empty() ? skin.FSaveFolder : printerFolder), follow);
  }

  TSysModel* faceplate = FieldModel(skin, "FNewModel52");
  if ((all || choices.Faceplate) && HasFacets(faceplate)) {
    const std::string ext = ModellingOutputExt(ear ? ear->FaceplateModel : std::string());
    std::string written = WriteOne(skin, *faceplate, IdentityMatrix4x4f, automatic, base + "_FacePlateModel." + ext,
                                   modelFilter, IncludeTrailingSlashW(skin.FSaveFolder), true);
    if (!written.empty() && ear) ear->FaceplateModel = written;
  }
}

// The call is more than a test: for the shipped template it also empties the document's own data.
// It has to run before the tree is written, so that the cleared tree is what lands in the user's
// copy.
std::string ModellingTreeSaveTarget(TekSkinModelling& skin, const std::string& chosen) {
  if (!skin.ResetTemplateAfterSaveAs(chosen)) return chosen;
  const std::string target = UserProgramFileName("ModellingTree.qvm");
  // A user who never changed a shipped file has no folder for it yet.
  std::error_code ignored;
  std::filesystem::create_directories(ExtractFilePath(target), ignored);
  return target;
}

// The order of steps matters: the tree fixes the order file's name, the references are made
// relative to that name, the form writes the order, and the result is copied beside the tree. The
// return value tells of the tree alone; a failed copy is just logged.
bool SaveOutputTreeAndOrder(TekSkinModelling& skin, const TModellingSaveChoices& choices, bool automatic,
                            THNItem_Ear* ear) {
  const bool all = skin.FCommandLineMode;
  automatic = automatic || all;
  auto* document = dynamic_cast<TAssyForm*>(skin.GetDocument());
  const std::string folder = IncludeTrailingSlashW(skin.FSaveFolder);
  bool ok = true;

  if ((all || choices.ModelingTree) && document) {
    if (automatic) {
      const std::string tree = BelowFolder(folder, skin.FOutputBase + "_ModellingTreeOut.qvm");
      ok = document->SaveTreeFile(tree);
      // A command-line run keeps the order file name and tree reference it started with. Otherwise
      // the order goes beside the tree under the same base: "17_ModellingTreeOut.qvm" gets
      // "17_ModellingTreeOut.xml".
      if (ok && !all) {
        skin.FOrderFileName = BelowFolder(folder, skin.FOutputBase + "_ModellingTreeOut.xml");
        if (ear) ear->ModelTree = tree;
      }
    } else if (ISkinHost* host = skin.GetHost()) {
      TSkinSaveDialog dialog;
      dialog.DefaultExt = "*.qvm";
      dialog.FileName = skin.FOutputBase + "_ModellingTree.qvm";
      dialog.Filter = "Quorin file (*.qvm)|*.qvm";
      dialog.InitialDir = folder;
      GlobalBaseProperty().BrowseDirSaveModel = skin.FSaveFolder;
      // Cancelling here skips the tree but leaves ok true, so the order is still written under its
      // present name.
      if (host->RunSaveDialog(dialog) && !dialog.FileName.empty()) {
        const std::string tree = ExtractFilePath(dialog.FileName).empty() ? folder + dialog.FileName : dialog.FileName;
        const std::string target = ModellingTreeSaveTarget(skin, tree);
        ok = document->SaveTreeFile(target);
        if (ok) {
          skin.FOrderFileName = ChangeFileExt(target, ".xml");
          if (ear) ear->ModelTree = target;
        }
        // The folder follows what the user chose, not the target, which for the template lies in
        // the user's program folder.
        skin.FSaveFolder = ExtractFilePath(tree);
      }
    }
  }

  // A command-line run must not replace the folder remembered for the interactive user.
  if (!all) StoreModellingSaveDirectory(skin.FSaveFolder);

  if (ear) {
    // An impression without a file name keeps the scan the order named.
    if (std::string scan = ImpressionFileName(skin); !scan.empty()) ear->ScanModel = scan;
    MakeOrderReferencesRelative(*ear, skin.FOrderFileName);
  }
  if (auto* order = dynamic_cast<IHearingShellMaterialSelection*>(skin.GetSelectMaterialsForm())) order->WriteOrder();

  if ((all || choices.MaterialList) && !skin.FOrderFileName.empty()) {
    auto* selection = dynamic_cast<IModellingMaterialSelection*>(skin.GetSelectMaterialsForm());
    const std::string working = selection ? selection->WorkingOrderFile() : std::string();
    // Copying a file onto itself would be an error, so a working file that already is the order
    // file is left out.
    if (!working.empty() && FileExists(working) && working != skin.FOrderFileName) {
      std::error_code failed;
      std::filesystem::copy_file(working, skin.FOrderFileName, std::filesystem::copy_options::overwrite_existing,
                                 failed);
      if (failed && document)
        document->LogError(
            "The order file " + working + " could not be copied to " + skin.FOrderFileName + ": " + failed.message(),
            "TekSkinModelling");
    }
  }
  return ok;
}

// The matrices go into the ear in memory; SaveOutputTreeAndOrder has the order written afterwards.
// A component, feature or form that is absent leaves its stored matrix as it was.
void StoreComponentPositions(const TekSkinModelling& skin, THNItem_Ear& ear) {
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(skin.FPlaceComponents)) {
    THearingInstrumentComponentList& components = place->Components();
    // The first component of the type gives the matrix; a negative index means that the list has
    // none.
    if (int32_t i = components.IndexOfType(ctCUSTOM1, 0); i >= 0)
      ear.SetElectronicsMatrix(components.GetComponent(i)->GetMatrix());
    if (int32_t i = components.IndexOfType(ctCUSTOM2, 0); i >= 0)
      ear.SetPhoneMatrix(components.GetComponent(i)->GetMatrix());
  }
  if (auto* wax = dynamic_cast<TOTransformationFeature*>(skin.FWaxTrapTransformation))
    ear.SetWaxMatrix(wax->GetMatrix());
  auto* selection = dynamic_cast<IHearingShellOrderSelection*>(skin.GetSelectMaterialsForm());
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(skin.FPlaceComponents);
  if (selection && place && selection->GetSelectionOptionalComponents())
    StoreOptionalComponentPositions(place->Components(), *selection->GetSelectionOptionalComponents());
}

// Components are matched to the order's entries by materials ID, and those without a visual model
// are passed over. The first matching entry takes the matrix, so of two components with the same
// ID the later one's position remains.
void StoreOptionalComponentPositions(const TdovComponentList& components, THNItemList_EarOptionalComponent& optional) {
  for (int32_t i = 0; i < components.Count(); ++i) {
    TdovComponent* component = components.GetComponent(i);
    if (!component || component->GetVisualModel().empty()) continue;
    for (int32_t j = 0; j < optional.Count(); ++j)
      if (THNItem_EarOptionalComponent* item = optional.GetItem(j);
          item && item->OptionalComponentID == component->MaterialsID) {
        item->SetComponentMatrix(component->GetMatrix());
        break;
      }
  }
}

namespace {

std::string SaveText(const char* key, const char* defaultText) {
  return TranslateOrDefault(key, defaultText, GlobalLanguageSupport());
}

// A handler set on the skin replaces the message box. In the box, any answer but Ignore stops the
// save.
bool AskSaveAnyway(const TekSkinModelling& skin, const std::string& list) {
  if (skin.ShowSaveMissing) return skin.ShowSaveMissing(list);
  TMessageRequest request;
  request.Type = TMsgDlgType::mtWarning;
  request.Text = list;
  request.Buttons = mbCancel | mbIgnore;
  return GetMessageSink().Show(request) == mrIgnore;
}

// The skin's own handler comes before the host's. False covers a null form and a missing host as
// well as a failed operation.
bool RunFormOperationOf(TekSkinModelling& skin, TObject* form, const std::string& operation) {
  if (!form) return false;
  if (skin.RunFormOperation) return skin.RunFormOperation(form, operation);
  ISkinHost* host = skin.GetHost();
  return host && host->Forms().RunFormOperation(form, operation);
}

// The model dialog's presets: the program's last-save folder follows them.
void PresetModelDialog(TekSkinModelling& skin, const std::string& fileName, const std::string& filter) {
  GlobalBaseProperty().BrowseDirSaveModel = skin.FSaveFolder;
  if (ISkinHost* host = skin.GetHost())
    host->PresetFileDialog("SaveDialogModel",
                           {"*." + ModellingOutputExt(fileName), fileName, filter, skin.FSaveFolder});
}

}  // namespace

bool TekSkinModelling::SaveModel() {
  THNItem_Ear* ear = GetOrderEar();
  TSysSpline* ventSpline = FVentFeature ? FVentFeature->GetSpline() : nullptr;
  // A vent can be missing only if the order asks for one; without an order, or with an empty vent
  // ID, the curve is not checked.
  const bool ventMissing = ear && !ear->VentID.empty() && (!ventSpline || ventSpline->PointCount == 0);
  bool exitMissing = false;
  // The button's visibility tells whether this model has an exit at all. If it shows but there is
  // no exit feature, the zero ray counts as missing.
  if (FBtnPhoneExit && FBtnPhoneExit->GetVisible()) {
    const TVector3f ray = FNewTransducerExit ? FNewTransducerExit->FittingRayDirection : TVector3f{};
    exitMissing = std::sqrt(double(ray.X) * ray.X + double(ray.Y) * ray.Y + double(ray.Z) * ray.Z) < 1e-4;
  }
  const std::string list = SaveMissingList(ventMissing, exitMissing, SaveText("Ostrava_strVent", "Vent"),
                                           SaveText("Ostrava_strTransducerExit", "Transducer exit"));
  // Command-line mode saves without questions.
  if (!list.empty() && !FCommandLineMode && !AskSaveAnyway(*this, list)) return false;
  try {
    return SaveOutput();
  } catch (const std::exception& e) {
    // A failing write ends the save with the writer's message.
    ShowError(e.what());
    return false;
  }
}

// False means that the form was cancelled, the name refused or the tree not written. Model files
// are written before the tree, so they stay on disk when the tree fails.
bool TekSkinModelling::SaveOutput() {
  GlobalMordanaProperty().AutoRebuild = false;
  const bool all = FCommandLineMode;
  TModellingSaveChoices choices;
  if (!all) {
    if (FDefaultOrderUsed) FOutputBase = ExtractFileNameNoExt(ImpressionFileName(*this));
    choices.ID = FOutputBase;
    // The form fills the choices, so without a form, or when it is cancelled, the save ends before
    // any file is written.
    if (!RunSaveForm || !RunSaveForm(choices)) return false;
    try {
      FOutputBase = CheckedOutputBase(choices.ID);
    } catch (const EUnsafeName& e) {
      ShowError(e.what());
      return false;
    }
  }
  const bool automatic = all || choices.AutoSave;
  THNItem_Ear* ear = GetOrderEar();
  SaveOutputModels(*this, choices, automatic, ear);
  // The matrices go in before the order is written with the references.
  if (ear && (all || choices.Components)) StoreComponentPositions(*this, *ear);
  if (!SaveOutputTreeAndOrder(*this, choices, automatic, ear)) return false;

  ISkinHost* host = GetHost();
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  int32_t earSkins = 0;
  for (int32_t side : {0, 1})
    if (TAssyForm* earDocument = host ? host->EarDocument(side) : nullptr)
      earSkins += dynamic_cast<TekSkinModelling*>(earDocument->GetSkin()) != nullptr;
  TjaOstravaCustomizationStepList* steps = GetCustomizationStepList();
  const bool autoExit = steps && steps->GetSaveStep() && steps->GetSaveStep()->AutoExit;
  // The program ends by itself only when a single ear is open in this skin; with two, ending after
  // the first would cut off the other ear's save.
  if (all && earSkins == 1 && autoExit && host) {
    // Just saved: the close on the way out must not ask whether to keep
    // unsaved work, which would stop the run that asks nothing.
    if (document) FSavedCaption = host->DocumentCaption(*document);
    FCaptionChanged = true;
    host->Terminate();
  } else if (!FCaptionChanged && host && document) {
    // FCaptionChanged keeps a second save from adding the mark again: "Left" becomes "(saved)
    // Left" once, and FSavedCaption keeps the plain "Left".
    FSavedCaption = host->DocumentCaption(*document);
    const std::string saved = FSavedText.empty() ? SaveText("Ostrava_strSaved", "saved") : FSavedText;
    host->SetDocumentCaption(*document, "(" + saved + ") " + FSavedCaption);
    FCaptionChanged = true;
  }
  return true;
}

void TekSkinModelling::GetSaveDirectory(std::string& folder) const {
  folder = ModellingSaveDirectory(GetCustomization(), GetApplicationDir());
}

void TekSkinModelling::SetSaveDirectory(const std::string& folder) { StoreModellingSaveDirectory(folder); }

// For any other file name nothing is touched. For the template, the data of the ear at hand is
// emptied while the tree's features stay, so that the next ear starts from a clear tree.
bool TekSkinModelling::ResetTemplateAfterSaveAs(const std::string& treeFileName) {
  if (!IsModellingTemplateTreeName(treeFileName, GetApplicationDir())) return false;
  // Either entry may be null or of either kind: a dynamic_cast of null gives null, and both
  // branches are then skipped.
  for (TObject* file : {FFileTop, FFileImpression}) {
    if (auto* feature = dynamic_cast<TSFileFeature*>(file))
      feature->SetFileName(std::string());
    else if (auto* form = dynamic_cast<IFileSourceForm*>(file))
      form->SetFileName(std::string());
  }
  if (FBoolShapes) {
    FBoolShapes->SetShellTag("xxxx");
    for (TBoolShapeSelection& slot : FBoolShapes->GetComponent().Selections) slot = TBoolShapeSelection{};
  }
  if (FNewTransducerExit) {
    FNewTransducerExit->FittingRayOrigin = {0, 0, 0};
    FNewTransducerExit->FittingRayDirection = {0, 0, 0};
  }
  if (FVentFeature) FVentFeature->ClearSpline();
  if (auto* shell = dynamic_cast<TOShellFeature*>(FShellFeature)) shell->ClearSequences();
  // These operations are looked up by name in the form, so the strings must match what the form
  // knows. Their results are ignored, and a form that is absent does not stop the reset.
  RunFormOperationOf(*this, FSplineCutFull, "BtnEKSkinClearClick");
  RunFormOperationOf(*this, FSplineCutFull, "BtnOstravaStepVentClearClick");
  // Clearing the strokes rebuilds the feature.
  for (TOAddRemoveMaterialFeature* material : {FAddRemoveMaterial1, FAddRemoveMaterial2})
    if (material) material->ClearStrokes();
  if (auto* stepVent = dynamic_cast<TOStepVentFeature*>(FStepVent1)) {
    // The start values come from a freshly built feature, so they follow the class if its defaults
    // change.
    const TOStepVentFeature defaults;
    stepVent->Position = defaults.Position;
    stepVent->Direction = defaults.Direction;
    stepVent->ClearStepVent();
  }
  if (auto* fillet = dynamic_cast<TOFilletFeature*>(FNewFilletTip)) {
    fillet->UseCenterLine = false;
    fillet->PlanePoint = {0, 0, 0};
    fillet->PlaneNormal = {0, 0, 0};
    if (fillet->LegacyControlPoints) fillet->LegacyControlPoints->ClearSelections();
  }
  RunFormOperationOf(*this, FRemoveArtefacts, "BtnClearClick");
  if (FPlaneCutAndOffset) FPlaneCutAndOffset->ClearBalls();
  return true;
}

void TekSkinModelling::SaveFacetModelAs(TFeatureTreeItem* modelNode) {
  if (!modelNode) return;
  // The presets must be set before the operation, because the form's own handler opens the dialog
  // and takes no file name here.
  PresetModelDialog(*this, "Model.stl", "STL binary file (*.stl)|*.stl|Himsa Packed Scan (*.hps)|*.hps");
  RunFormOperationOf(*this, modelNode->GetData(), "PopupMenuMR_SaveAsClick");
}

void TekSkinModelling::SaveModelFeatureAs(TFeatureTreeItem* modelNode) {
  auto* feature = modelNode ? dynamic_cast<TPModelFeature*>(modelNode->GetData()) : nullptr;
  if (!feature) return;
  const std::string filter = "STL binary file (*.stl)|*.stl|Himsa Packed Scan (*.hps)|*.hps";
  PresetModelDialog(*this, "Model.stl", filter);
  feature->SaveAs("Model.stl", filter);
}

void TekSkinModelling::SaveShownModel() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  if (!document) return;
  // A node qualifies if it is a model node and its feature is visible; one without a feature
  // interface is passed over.
  auto shownModelNode = [](TFeatureTreeItem* item) {
    if (!IsModelNodeKind(TAssyForm::KindOf(item))) return false;
    IFeatureInterface* f = GetFeatureInterface(item->GetData());
    return f && f->GetVisible();
  };
  auto save = [this](TFeatureTreeItem* item) {
    if (TAssyForm::KindOf(item) == afPModel)
      SaveFacetModelAs(item);
    else
      SaveModelFeatureAs(item);
  };
  // The shell view is tried before the ear view, and a button that is disabled does not count even
  // if it is down. With neither in use nothing is saved.
  if (FBtnViewShell && FBtnViewShell->GetEnabled() && FBtnViewShell->GetDown()) {
    // The shown model of the shell's chain, which begins at its copy: the
    // walk never leaves the chain for the models above it.
    TFeatureTreeItem* copyShell = TreeFieldItem("FCopyShell");
    for (TFeatureTreeItem* item = TreeFieldItem("FModel29"); item; item = item->GetPrev()) {
      if (shownModelNode(item)) {
        save(item);
        break;
      }
      // The test comes after the save attempt, so the copy itself can still be the model that is
      // saved.
      if (item == copyShell) break;
    }
  } else if (FBtnViewEar && FBtnViewEar->GetEnabled() && FBtnViewEar->GetDown()) {
    // This walk goes back from the ear's last model without a lower end, so it stops at the
    // nearest shown model or at the start of the tree.
    for (TFeatureTreeItem* item = TreeFieldItem("FModel3"); item; item = item->GetPrev())
      if (shownModelNode(item)) {
        save(item);
        break;
      }
  }
}
