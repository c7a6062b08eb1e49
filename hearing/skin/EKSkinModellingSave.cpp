// The decisions of the modelling skin's final save that stand apart from
// its forms: names, formats, frames, order references and the save folder.

#include "hearing/skin/EKSkinModellingSave.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "skins/SafeNameUnit.h"
#include "skins/SkinHostUnit.h"

namespace {

constexpr const char* kSaveRegistryKey = "SOFTWARE\\Quorin\\Ostrava";
constexpr const char* kSaveDirectoryValue = "SaveDirectory";

// Separators of either kind count alike, so that a folder written with "\"
// matches a reference written with "/".
bool SamePathText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (IsPathSeparator(a[i]) && IsPathSeparator(b[i])) continue;
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

TMatrix4x4f Inverse(TMatrix4x4f m) {
  // A singular placement leaves the partial result, as the editors do.
  MatrixInvert4x4f(m);
  return m;
}

TMatrix4x4f QuarterTurnX(float sign) { return RotationMatrixX4x4f(sign, 0.0f); }
TMatrix4x4f QuarterTurnZ(float sign) { return RotationMatrixZ4x4f(sign, 0.0f); }

}  // namespace

std::string ModellingOutputExt(const std::string& reference) {
  return ExtractFileExtUpper(reference) == "HPS" ? "hps" : "stl";
}

std::string CheckedOutputBase(const std::string& typedID) {
  CheckNamePart(typedID, "ID");
  return typedID;
}

TMatrix4x4f MillingModelMatrix(const TMatrix4x4f& placement) {
  TMatrix4x4f m = MatrixMultiply4x4f(QuarterTurnX(-1.0f), Inverse(placement));
  m = MatrixMultiply4x4f(QuarterTurnZ(1.0f), m);
  return MatrixMultiply4x4f(TranslationMatrixZ4x4f(3.0f), m);
}

TMatrix4x4f PrinterModelMatrix(const TMatrix4x4f& placement, bool verticalExit, const TVector3f& fittingDirection) {
  TMatrix4x4f f;
  if (verticalExit) {
    TMatrix4x4f frame;
    TVector3f origin = PointTransform4x4f(MakeVector3f(0, 0, 0), placement);
    TVector3f reversed = MakeVector3f(-fittingDirection.X, -fittingDirection.Y, -fittingDirection.Z);
    FrameMatricesFromDirection(reversed, origin, frame, f);
  } else {
    f = Inverse(placement);
  }
  return MatrixMultiply4x4f(QuarterTurnX(1.0f), f);
}

bool WriteMovedModelCopy(TSysModel& source, const TMatrix4x4f& m, const std::string& fileName) {
  TSysModel copy;
  copy.Assign(source);
  copy.TransformBy(m, /*TransformCornerNormals=*/true);
  if (copy.Facets.Count == 0) return false;
  copy.SaveToFile(fileName, nullptr);
  return true;
}

std::string OrderRelativeReference(const std::string& reference, const std::string& orderFolder) {
  if (orderFolder.empty() || reference.size() < orderFolder.size()) return reference;
  if (!SamePathText(std::string_view(reference).substr(0, orderFolder.size()), orderFolder)) return reference;
  return reference.substr(orderFolder.size());
}

void MakeOrderReferencesRelative(THNItem_Ear& ear, const std::string& orderFileName) {
  const std::string folder = ExtractFilePath(orderFileName);
  for (std::string* reference : {&ear.ScanModel, &ear.PrintModel, &ear.MillModel, &ear.ModelTree, &ear.FaceplateModel})
    *reference = OrderRelativeReference(*reference, folder);
}

std::string SaveMissingList(bool ventMissing, bool exitMissing, const std::string& ventText,
                            const std::string& exitText) {
  std::string list = ventMissing ? ventText : std::string();
  if (exitMissing) list += (list.empty() ? "" : ", ") + exitText;
  return list;
}

bool IsModellingTemplateTreeName(const std::string& treeFileName, const std::string& programFolder) {
  return SamePathText(treeFileName, IncludeTrailingSlashW(programFolder) + "ModellingTree.qvm");
}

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

void StoreModellingSaveDirectory(const std::string& folder) {
  TRegistry registry;
  if (registry.OpenKey(kSaveRegistryKey, /*canCreate=*/true)) registry.WriteString(kSaveDirectoryValue, folder);
}

namespace {

// The model of a bound model node, whichever kind of node holds it.
TSysModel* FieldModel(const TekSkinModelling& skin, std::string_view field) {
  auto* document = dynamic_cast<TAssyForm*>(skin.GetDocument());
  TFeatureTreeItem* item = skin.TreeFieldItem(field);
  return document && item ? document->GetItemModel(item) : nullptr;
}

bool HasFacets(TSysModel* model) { return model && model->Facets.Count > 0; }

// The upright printer frame needs a transducer exit that was placed.
bool UprightExit(const TekSkinModelling& skin, TjaPrinterModelsRotation rotation, TVector3f& fittingDirection) {
  if (rotation != pmrVerticalTransducerExit || !skin.FNewTransducerExit) return false;
  const TVector3f ray = skin.FNewTransducerExit->FittingRayDirection;
  if (std::sqrt(double(ray.X) * ray.X + double(ray.Y) * ray.Y + double(ray.Z) * ray.Z) <= 1e-4) return false;
  skin.FNewTransducerExit->GetFittingDirection(fittingDirection);
  return true;
}

// One model file: the offered name when automatic, else the dialog's
// choice; the written name, or empty when the dialog was cancelled.
std::string WriteOne(TekSkinModelling& skin, TSysModel& model, const TMatrix4x4f& m, bool automatic,
                     const std::string& offered, const std::string& filter, const std::string& folder,
                     bool followDialog) {
  std::string target = folder + offered;
  if (!automatic) {
    ISkinHost* host = skin.GetHost();
    if (!host) return {};
    TSkinSaveDialog dialog;
    dialog.DefaultExt = "*." + ModellingOutputExt(offered);
    dialog.FileName = offered;
    dialog.Filter = filter;
    dialog.InitialDir = folder;
    if (!host->RunSaveDialog(dialog) || dialog.FileName.empty()) return {};
    target = ExtractFilePath(dialog.FileName).empty() ? folder + dialog.FileName : dialog.FileName;
    if (followDialog) skin.FSaveFolder = ExtractFilePath(target);
  }
  return WriteMovedModelCopy(model, m, target) ? target : std::string();
}

}  // namespace

void SaveOutputModels(TekSkinModelling& skin, const TModellingSaveChoices& choices, bool automatic, THNItem_Ear* ear) {
  const bool all = skin.FCommandLineMode;
  automatic = automatic || all;
  const std::string base = skin.FOutputBase;
  const std::string modelFilter = "STL binary file (*.stl)|*.stl|Himsa Packed Scan (*.hps)|*.hps";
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

bool SaveOutputTreeAndOrder(TekSkinModelling& skin, const TModellingSaveChoices& choices, bool automatic,
                            THNItem_Ear* ear) {
  const bool all = skin.FCommandLineMode;
  automatic = automatic || all;
  auto* document = dynamic_cast<TAssyForm*>(skin.GetDocument());
  const std::string folder = IncludeTrailingSlashW(skin.FSaveFolder);
  bool ok = true;

  if ((all || choices.ModelingTree) && document) {
    if (automatic) {
      const std::string tree = folder + skin.FOutputBase + "_ModellingTreeOut.qvm";
      ok = document->SaveTreeFile(tree);
      if (ok && !all) {
        skin.FOrderFileName = folder + skin.FOutputBase + "_ModellingTreeOut.xml";
        if (ear) ear->ModelTree = tree;
      }
    } else if (ISkinHost* host = skin.GetHost()) {
      TSkinSaveDialog dialog;
      dialog.DefaultExt = "*.qvm";
      dialog.FileName = skin.FOutputBase + "_ModellingTree.qvm";
      dialog.Filter = "Quorin file (*.qvm)|*.qvm";
      dialog.InitialDir = folder;
      if (host->RunSaveDialog(dialog) && !dialog.FileName.empty()) {
        const std::string tree = ExtractFilePath(dialog.FileName).empty() ? folder + dialog.FileName : dialog.FileName;
        if (IsModellingTemplateTreeName(tree, GetApplicationDir())) {
          document->LogError("The template " + tree + " is not overwritten by the save", "TekSkinModelling");
        } else {
          ok = document->SaveTreeFile(tree);
          if (ok) {
            skin.FOrderFileName = ChangeFileExt(tree, ".xml");
            if (ear) ear->ModelTree = tree;
          }
        }
        skin.FSaveFolder = ExtractFilePath(tree);
      }
    }
  }

  if (!all) StoreModellingSaveDirectory(skin.FSaveFolder);

  if (ear) MakeOrderReferencesRelative(*ear, skin.FOrderFileName);

  if ((all || choices.MaterialList) && !skin.FOrderFileName.empty()) {
    auto* selection = dynamic_cast<IModellingMaterialSelection*>(skin.GetSelectMaterialsForm());
    const std::string working = selection ? selection->WorkingOrderFile() : std::string();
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

void StoreComponentPositions(const TekSkinModelling& skin, THNItem_Ear& ear) {
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(skin.FPlaceComponents)) {
    THearingInstrumentComponentList& components = place->Components();
    if (int32_t i = components.IndexOfType(ctCUSTOM1, 0); i >= 0)
      ear.SetElectronicsMatrix(components.GetComponent(i)->GetMatrix());
    if (int32_t i = components.IndexOfType(ctCUSTOM2, 0); i >= 0)
      ear.SetPhoneMatrix(components.GetComponent(i)->GetMatrix());
  }
  if (auto* wax = dynamic_cast<TOTransformationFeature*>(skin.FWaxTrapTransformation))
    ear.SetWaxMatrix(wax->GetMatrix());
}
