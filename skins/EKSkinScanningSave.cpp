// The scanning skin's saves: the file chosen by dialog, by an order form or
// silently for command-line, agent and automatic runs, written in the form
// the workflow needs (mesh, point cloud with its calibration), the line in
// "ScanInfo.txt" beside it, the error report, the end of "-i" runs and the
// pontic library.

#include <filesystem>
#include <fstream>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/ScanInfoTextUnit.h"
#include "skins/ScanOrderCommandsUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/ymToothNumberingUnit.h"

namespace {

// FilterIndex counts these pairs from one, so 1 is STL, 2 is PTS and 4 is PTA. SaveByDialog adds
// one to a zero-based setting and WriteErrorReport forces 2, so moving or inserting a pair changes
// what both of them select.
constexpr char kSaveFilter[] =
    "STL file (*.stl)|*.stl|Points (*.pts)|*.pts|Quorin compressed (*.z3) | *.z3 |Scanner point cloud "
    "(*.pta)|*.pta |WRML (*.wrl)|*.wrl|Himsa Packed Scan (*.hps)|*.hps";

// Looks the property up by name in the object's class table and calls its setter. A null object,
// an unknown name or a property without an ordinal setter is passed over silently, so callers need
// not know whether a form has the property.
void SetOrdinalProperty(TObject* object, const char* name, int64_t value) {
  const TPropInfo* info = object && object->ClassType() ? object->ClassType()->FindPropertyIgnoreCase(name) : nullptr;
  if (info && info->SetOrd) info->SetOrd(*object, value);
}

std::string WithoutTrailingSeparator(std::string folder) {
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

// Restores the save form's overwrite option on every way out of a save.
class TOverwriteGuard {
 public:
  // The old value is read in the initializer list, before the body checks the option; members are
  // initialised in declaration order, so previous_ must stay after forms_ and form_ for the
  // sequence to read naturally and must not be filled in the body after the write.
  TOverwriteGuard(ISkinForms& forms, TObject* saveForm)
      : forms_(forms), form_(saveForm), previous_(forms.ControlValue(saveForm, "ChBoxOverWrite")) {
    forms_.SetControlValue(form_, "ChBoxOverWrite", "-1");
  }
  // A control that gave an empty value is put back as "0", unchecked, because an empty string is
  // no checkbox state here.
  ~TOverwriteGuard() { forms_.SetControlValue(form_, "ChBoxOverWrite", previous_.empty() ? "0" : previous_); }
  // A copy would write the old value back a second time, possibly in the middle of another guard's
  // save.
  TOverwriteGuard(const TOverwriteGuard&) = delete;
  TOverwriteGuard& operator=(const TOverwriteGuard&) = delete;

 private:
  ISkinForms& forms_;
  TObject* form_;
  std::string previous_;
};

}  // namespace

// The state is kept for each save form by its pointer, so switching FCurrentSubTree also switches
// the file name, folder and filter that the next lookup finds.
TSkinSaveDialog& TekSkinScanning::SaveDialogOf(TObject* saveForm) { return FSaveDialogs[saveForm]; }

// Checkbox values travel as text: "-1" is checked and "0" is unchecked, the same pair
// TOverwriteGuard writes.
bool TekSkinScanning::OverwriteChecked(TObject* saveForm) const {
  return Host().Forms().ControlValue(saveForm, "ChBoxOverWrite") == "-1";
}

// A feature's result is looked for only in the tree item directly after it. If that item is
// missing or is not a model node the answer is null, which SavePoints accepts by writing nothing.
TSysModel* TekSkinScanning::ModelBelow(TFeatureTreeItem* item) const {
  TAssyForm* document = Document();
  TFeatureTreeItem* next = item ? item->GetNext() : nullptr;
  if (!document || !next || !IsModelNodeKind(TAssyFeature(TAssyForm::KindOf(next)))) return nullptr;
  return document->GetItemModel(next);
}

// Searches upwards from the save form's own item, the opposite direction to ModelBelow, because a
// save form stands after the model it writes.
TSysModel* TekSkinScanning::SavedModel(TObject* saveForm) const {
  TAssyForm* document = Document();
  TFeatureTreeItem* item = ItemOfFeature(saveForm);
  TFeatureTreeItem* node = item ? NearestModelNodeAbove(item) : nullptr;
  return document && node ? document->GetItemModel(node) : nullptr;
}

// Vertices are needed for every format, triangles only for formats other than the two point files.
// A cloud of 5000 vertices and 0 facets can go to "a.pta" but not to "a.stl".
bool TekSkinScanning::Savable(const TSysModel* model, const std::string& fileName) {
  if (!model || model->Vertices.Count == 0) return false;
  const std::string extension = ExtractFileExtUpper(fileName);
  return model->Facets.Count > 0 || extension == "PTA" || extension == "PTS";
}

// Only Yes allows the overwrite; No and closing the message both count as a refusal.
bool TekSkinScanning::AskOverwrite(const std::string& fileName) {
  return MessageDlgWide(NativePath(fileName) + " " +
                            Text("Pelvara_strAlreadyExists", "already exists. Do you want to overwrite this file?"),
                        TMsgDlgType::mtWarning, mbYes | mbNo) == mrYes;
}

// Success is told through a flag on the feature: it is cleared here, the rebuild has to set it,
// and a flag still clear afterwards becomes an exception. The file name is not passed, so callers
// must put it in "EditFileName" first. Without a document, tree item or feature the call returns
// with nothing written and no exception.
void TekSkinScanning::RebuildSaveForm(TObject* saveForm, bool ignoreRebuildState) {
  TAssyForm* document = Document();
  TFeatureTreeItem* item = ItemOfFeature(saveForm);
  IFeatureInterface* feature = GetFeatureInterface(saveForm);
  if (!document || !item || !feature) return;
  if (ignoreRebuildState) SetOrdinalProperty(saveForm, "IgnoreRebuildState", 1);
  // Clearing comes before the rebuild so that success left over from an earlier save cannot pass
  // for this one.
  feature->SetRebuildSucceeded(/*value=*/false);
  try {
    document->RebuildItem(item);
  } catch (...) {
    // The property must also be reset when the rebuild throws, or later rebuilds of this form
    // would go on ignoring the rebuild state.
    if (ignoreRebuildState) SetOrdinalProperty(saveForm, "IgnoreRebuildState", 0);
    throw;
  }
  if (ignoreRebuildState) SetOrdinalProperty(saveForm, "IgnoreRebuildState", 0);
  // The form has told why; the scan must not count as saved.
  if (!feature->GetRebuildSucceeded())
    throw Exception("The model was not saved to " + Host().Forms().ControlValue(saveForm, "EditFileName"));
}

// Writes the vertices through a temporary model, leaving the one in the tree untouched. The
// calibration goes beside the points under the same base name, and FCalibrationFile takes the name
// SaveToFile reports back. With an invalid calibration the points stay written and
// FCalibrationFile keeps its old value.
void TekSkinScanning::SavePoints(TSysModel* model, const std::string& fileName, bool withCalibration) {
  if (!model) return;
  TSysModel points;
  points.Vertices.Assign(model->Vertices);
  points.SavePointFile(NativePath(fileName), nullptr, 0, 100);
  if (!withCalibration || !FScanForm) return;
  TkuMotionPlanningComponentA* planner = Host().Forms().ScanPlanner(FScanForm);
  if (!planner || !planner->Calibration().IsValid()) {
    ShowMessageWide("The corresponding calibration file is not valid - it was not saved.");
    return;
  }
  std::string written;
  planner->Calibration().SaveToFile(NativePath(RemoveFileExt(fileName)), written);
  FCalibrationFile = written;
}

// The extension decides first, the application type second. The PTA and PTS branches return early,
// so they do not reach the FFresh assignment at the end; the mesh branches save by rebuilding
// forms, whose file names must already be set.
void TekSkinScanning::WriteByExtension(const std::string& fileName) {
  const std::string extension = ExtractFileExtUpper(fileName);
  const int32_t type = GetApplicationType();
  TScanSubTree* sub = SubTree(-1);
  TObject* save = CurrentSaveForm();
  TAssyForm* document = Document();
  if (extension == "PTA") {
    if (type == atDental) {
      // The dental point cloud has three sources: without post-processing the model right below
      // the scan form, with no sub-tree sources the model ahead of the reduce item, otherwise the
      // model below the sub-tree's source item. Calibration goes with the first and third.
      if (FNoPostProcessing) {
        FFresh = true;
        SavePoints(ModelBelow(ItemOfFeature(FScanForm)), fileName, /*withCalibration=*/true);
      } else if (FSubTreeSources == 0) {
        TFeatureTreeItem* reduce = ItemOfFeature(CurrentReduceForm());
        // The search starts at the item before the reduce item, so a model node standing after it
        // is not picked.
        TFeatureTreeItem* node = reduce ? NearestModelNodeAbove(reduce->GetPrev()) : nullptr;
        SavePoints(document && node ? document->GetItemModel(node) : nullptr, fileName, /*withCalibration=*/false);
      } else {
        SavePoints(ModelBelow(sub ? sub->SourceItem : nullptr), fileName, /*withCalibration=*/true);
      }
    } else if (TFeatureTreeItem* scanModel = CurrentScanModelNode(); scanModel && document) {
      SavePoints(document->GetItemModel(scanModel), fileName, /*withCalibration=*/false);
    }
    return;
  }
  if (extension == "PTS") {
    if (type != atDental) {
      RebuildSaveForm(save, /*ignoreRebuildState=*/false);
    } else if (GetDentalApplication() == daOrthodontics) {
      SavePoints(ModelBelow(FNoPostProcessing ? ItemOfFeature(FScanForm) : (sub ? sub->SourceItem : nullptr)), fileName,
                 /*withCalibration=*/false);
    } else if (FCurrentSubTree == 1 && SettingChecked("CheckBoxCastPoints")) {
      SaveCastWithDies(fileName);
    } else if (sub && sub->AlignForm) {
      TFeatureTreeItem* align = ItemOfFeature(sub->AlignForm);
      if (TSysModel* aligned = ModelBelow(align)) {
        // Low-quality points are removed from a copy, because the aligned model in the tree is
        // still needed in full.
        TSysModel copy;
        copy.Vertices.Assign(aligned->Vertices);
        RemoveLowQualityPoints(copy, 30);
        copy.SavePointFile(NativePath(fileName), nullptr, 0, 100);
      }
    }
    return;
  }
  // One chosen name becomes two, one for each ear's skin. SaveModel has cleaned only this skin's
  // own model, so both are linked and cleaned here before either save form is rebuilt.
  if (type == atEarImpressionRindel && FEarTurn) {
    const auto [leftName, rightName] = TwoEarFileNames(fileName);
    TekSkinScanning* left = EarSkin(Host(), 0);
    TekSkinScanning* right = EarSkin(Host(), 1);
    if (left && right) {
      ISkinForms& forms = Host().Forms();
      forms.SetControlValue(left->CurrentSaveForm(), "EditFileName", leftName);
      forms.SetControlValue(right->CurrentSaveForm(), "EditFileName", rightName);
      for (TekSkinScanning* ear : {right, left})
        if (TSysModel* model = ear->SavedModel(ear->CurrentSaveForm())) {
          model->BuildVertexFacetLinks(/*UsePool=*/true);
          CleanMesh(model);
        }
      for (TekSkinScanning* ear : {left, right}) ear->RebuildSaveForm(ear->CurrentSaveForm(), /*ignore=*/false);
    }
  } else if (type == atDental && GetDentalApplication() == daOrthodontics) {
    SaveOrthodonticCasts(fileName);
  } else {
    RebuildSaveForm(save, /*ignoreRebuildState=*/true);
  }
  // CloseQuery reads this flag and does not ask about an unsaved scan while it is set.
  FFresh = true;
}

// Save types 1 to 3 use an order form, which may also hand back a function for writing the order's
// information; an absent, unreadable or other value uses the plain dialog. False means the user
// gave up.
bool TekSkinScanning::ChooseFile(std::string& fileName, std::function<void()>& writeOrderInfo) {
  ISkinHost& host = Host();
  TSkinSaveDialog& dialog = SaveDialogOf(CurrentSaveForm());
  const std::optional<int64_t> saveType = ParseInt(Setting("ComboBoxSaveType"));
  if (saveType && *saveType >= 1 && *saveType <= 3) {
    if (!host.RunOrderSaveForm(static_cast<int32_t>(*saveType), fileName, writeOrderInfo)) return false;
    // The order form bypasses the dialog, yet RememberSaveFolder takes the folder from the
    // dialog's state, so the name is copied there.
    dialog.FileName = fileName;
    return true;
  }
  if (!host.RunSaveDialog(dialog) || dialog.FileName.empty()) return false;
  fileName = dialog.FileName;
  return true;
}

// The name comes from the dialog state set beforehand. The mode is passed by reference because a
// refused overwrite changes it, and SaveModel then tests it again to decide whether the dialog
// should follow.
void TekSkinScanning::SaveSilently(int32_t& mode) {
  TObject* save = CurrentSaveForm();
  TSkinSaveDialog& dialog = SaveDialogOf(save);
  const std::string fileName = dialog.FileName;
  const bool exists = !fileName.empty() && FileExists(NativePath(fileName));
  // A save that nobody watches must never write an empty model and report
  // success.
  if (!Savable(SavedModel(save), fileName)) throw Exception("Failed to save model contains zero triangles.");
  if (exists && !OverwriteChecked(save) && !AskOverwrite(fileName)) {
    mode = SaveModeAfterRefusedOverwrite(mode);
    return;
  }
  ISkinForms& forms = Host().Forms();
  {
    // The braces end this guard before RememberSaveFolder writes the settings, so the overwrite
    // option has its old value again by then.
    TOverwriteGuard overwrite(forms, save);
    forms.SetControlValue(save, "EditFileName", fileName);
    RebuildSaveForm(save, /*ignoreRebuildState=*/false);
    FModelSaved = true;
  }
  RememberSaveFolder();
}

void TekSkinScanning::SaveByDialog() {
  TObject* save = CurrentSaveForm();
  TSkinSaveDialog& dialog = SaveDialogOf(save);
  dialog.DefaultExt = FNoPostProcessing ? "*.pta" : "*.stl";
  dialog.Filter = kSaveFilter;
  // Taken before either override below, so a forced filter can be undone at the end; a filter
  // taken from the setting is left in place.
  const int32_t previousFilter = dialog.FilterIndex;
  // The setting counts from zero and the dialog from one: 3 becomes filter 4, PTA. An unreadable
  // or negative setting keeps the current filter, and a forced index overrides both.
  if (const std::optional<int64_t> type = ParseInt(Setting("ComboBoxDefaultSaveType")); type && *type >= 0)
    dialog.FilterIndex = static_cast<int32_t>(*type) + 1;
  if (FForcedFilterIndex > 0) dialog.FilterIndex = FForcedFilterIndex;
  const std::string folder = ExtractFilePath(dialog.FileName);
  dialog.InitialDir = !folder.empty() ? folder : GlobalBaseProperty().BrowseDirSaveModel;
  ISkinForms& forms = Host().Forms();
  std::function<void()> writeOrderInfo;
  // Only a refused overwrite goes round again and reopens the choice; cancelling leaves the loop
  // without touching FModelSaved.
  for (;;) {
    // Sub-tree 4 is not saved on its own: the save moves to sub-tree 1, and the step after
    // WriteByExtension then adds the "_BITE" file. The save form must be fetched again, since it
    // belongs to the current sub-tree.
    if (GetApplicationType() == atDental && FCurrentSubTree == 4) {
      FCurrentSubTree = 1;
      save = CurrentSaveForm();
      if (!save) return;
    }
    std::string chosen;
    if (!ChooseFile(chosen, writeOrderInfo)) break;
    if (FileExists(NativePath(chosen)) && !OverwriteChecked(save) && !AskOverwrite(chosen)) continue;
    {
      TOverwriteGuard overwrite(forms, save);
      forms.SetControlValue(save, "EditFileName", chosen);
      WriteByExtension(chosen);
      if (GetDentalApplication() != daOrthodontics && FCurrentSubTree == 1 && SubTreeHoldsModel(4))
        if (TScanSubTree* bite = SubTree(4); bite && bite->SaveForm) {
          // The second form has an overwrite option of its own, and the user was asked only about
          // the main file, so this one is switched and restored separately.
          TOverwriteGuard biteOverwrite(forms, bite->SaveForm);
          forms.SetControlValue(bite->SaveForm, "EditFileName", SideFileName(chosen, "_BITE"));
          RebuildSaveForm(bite->SaveForm, /*ignoreRebuildState=*/true);
        }
      SaveDieRegistrationFiles(chosen);
      // Set after the last write, so an exception from any of the files skips it.
      FModelSaved = true;
    }
    RememberSaveFolder();
    break;
  }
  // Order information is written after the model files; an exception in the loop skips it.
  if (writeOrderInfo && FModelSaved) writeOrderInfo();
  if (FForcedFilterIndex > 0) dialog.FilterIndex = previousFilter;
}

void TekSkinScanning::CloseQuery(bool& canClose) {
  // The workflow ended the program itself (auto-exit, an agent's answer, a
  // refused tree): what it keeps it has saved, and nobody waits to answer.
  if (GetHost() && GetHost()->Terminating()) return;
  TAssyForm* document = Document();
  // The scan question is asked only in state 5 with both flags clear. In every other case just the
  // tree's own changes are asked about, and without a document canClose stays as the caller set
  // it.
  if (ScanState() != 5 || FModelSaved || FFresh) {
    if (document) AskToSaveChangedTree(*document, canClose);
    return;
  }
  const int32_t answer =
      MessageDlgWide(Text("Pelvara_strScanNotSaved", "The scan has not been saved. Save it before closing?"),
                     TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
  if (answer != mrYes) {
    // No closes without saving; Cancel, or closing the message, keeps the program open.
    canClose = answer == mrNo;
    return;
  }
  try {
    SaveModel(0);
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
  // Answering Yes is not enough: after a cancelled dialog or a failed save FModelSaved is still
  // false and the program stays open.
  canClose = FModelSaved;
}

void TekSkinScanning::SettleTree() {
  if (TAssyForm* document = Document()) document->MarkTreeSaved();
}

// Runs the whole save for the current save form and returns the name the form holds afterwards, or
// an empty string when the tree has no save form. Exceptions from the writing steps pass through
// to the caller and skip everything after them, including the program's end.
std::string TekSkinScanning::SaveModel(int32_t mode) {
  GlobalMordanaProperty().AutoRebuild = false;
  TObject* save = CurrentSaveForm();
  if (!save) {
    Host().MessageAtMainWindow(
        Text("Pelvara_strSaveModelNotIncluded", "Save model is not included in the feature tree."),
        TMsgDlgType::mtInformation, mbOK);
    return std::string();
  }
  ISkinForms& forms = Host().Forms();
  // Linking and cleaning need triangles, so a pure point cloud is left as it is.
  if (TSysModel* model = SavedModel(save); model && model->Facets.Count > 0) {
    model->BuildVertexFacetLinks(/*UsePool=*/true);
    CleanMesh(model);
  }
  if (SaveModeIsSilent(mode)) SaveSilently(mode);
  // This is a second test, not an else: SaveSilently may have changed the mode after a refused
  // overwrite, and the dialog then runs in the same call.
  if (!SaveModeIsSilent(mode)) SaveByDialog();
  // Must come before the name is reset below, because AppendScanInfo reads it from the save form.
  if (SettingChecked("CheckBoxShowScanInfo") && ScanState() == 5) AppendScanInfo();
  const std::string result = forms.ControlValue(save, "EditFileName");
  // Outside multiple scanning the form and its dialog return to the input path, so the next save
  // does not start from this one's name. The result was read first for that reason.
  if (!FMultipleScanning) {
    forms.SetControlValue(save, "EditFileName", FInputModelPath);
    SaveDialogOf(save).FileName = FInputModelPath;
  }
  if (FModelSaved) SettleTree();
  const std::vector<std::string>& arguments = Host().Arguments();
  if (FModelSaved && !arguments.empty() && arguments[0] == "-i") ReportCompletion();
  // Ending the program comes last, after the tree is settled and the completion file is written.
  if (SaveModeEndsProgram(mode)) Host().Terminate();
  return result;
}

// ---- Scan information beside the saved scans

void TekSkinScanning::AppendScanInfo() {
  TObject* save = CurrentSaveForm();
  if (!FModelSaved || !save) return;
  const std::string fileName = Host().Forms().ControlValue(save, "EditFileName");
  if (fileName.empty()) return;
  TScanInfoFigures figures;
  figures.ScanSeconds = FScanWatch.TotalSeconds();
  figures.TotalSeconds = FTotalWatch.TotalSeconds();
  TAssyForm* document = Document();
  // Scan points are counted on the scan's own model node, while the final figures come from the
  // current model, so the two may differ. A missing model leaves its figures at their defaults.
  if (TFeatureTreeItem* scanModel = CurrentScanModelNode(); scanModel && document)
    if (TSysModel* points = document->GetItemModel(scanModel)) figures.ScanPoints = points->Vertices.Count;
  if (TSysModel* model = CurrentScanModel()) {
    figures.FinalPoints = model->Vertices.Count;
    figures.FinalTriangles = model->Facets.Count;
  }
  figures.Date = DateStamp();
  WriteScanInfo(fileName, ScanInfoFileLine(fileName, figures));
}

void TekSkinScanning::WriteScanInfo(const std::string& fileName, const std::string& line) {
  const std::string folder = ExtractFilePath(fileName);
  // A missing folder is only reported, since the scan itself is already saved; a failed write
  // further down does throw.
  if (folder.empty() || !DirectoryExists(NativePath(folder))) {
    ShowMessageWide(Text("Pelvara_strScanInfoNotWritten", "Scan info not written to file (directory") + " " +
                    NativePath(folder) + ") " + Text("Pelvara_strDoesNotExist", "does not exist"));
    return;
  }
  // Append mode keeps the lines of earlier saves, and binary mode keeps "\r\n" from becoming
  // "\r\r\n" on Windows.
  std::ofstream out(NativePath(folder) + "ScanInfo.txt", std::ios::binary | std::ios::app);
  out << line << "\r\n";
  // Testing the stream after the write also catches a file that could not be opened.
  if (!out) throw Exception("Scan info could not be written to " + NativePath(folder) + "ScanInfo.txt");
}

// The folder is stored without its trailing separator, so "C:\scans\" is kept as "C:\scans". It
// must be assigned before WriteSettings runs, and the preset gives the same folder to the model
// save dialog.
void TekSkinScanning::RememberSaveFolder() {
  const std::string folder = WithoutTrailingSeparator(ExtractFilePath(SaveDialogOf(CurrentSaveForm()).FileName));
  GlobalBaseProperty().BrowseDirSaveModel = folder;
  ISkinHost& host = Host();
  host.WriteSettings();
  TFileDialogPreset preset;
  preset.InitialDir = folder;
  host.PresetFileDialog("SaveDialogModel", preset);
}

// With "-i" first, the second argument names the file that receives the completion text; with
// fewer than two arguments nothing is written.
void TekSkinScanning::ReportCompletion() {
  const std::vector<std::string>& arguments = Host().Arguments();
  if (arguments.size() < 2 || arguments[0] != "-i") return;
  TStringList lookup;
  lookup.Add(kCompletionLookup);
  lookup.SaveToFile(arguments[1]);
}

// ---- The error report

void TekSkinScanning::WriteErrorReport() {
  std::string report;
  if (!Host().ShowErrorReport(report)) return;
  // One save shows the dialog on its point files; the next shows the
  // filter it had.
  FForcedFilterIndex = 2;
  // Cleared so that the test after SaveModel speaks of this save alone; an earlier success would
  // otherwise let a cancelled dialog through.
  FModelSaved = false;
  std::string saved;
  try {
    saved = SaveModel(smDialog);
  } catch (...) {
    FForcedFilterIndex = 0;
    throw;
  }
  FForcedFilterIndex = 0;
  if (!FModelSaved || saved.empty()) return;
  // The report takes the saved model's name with its extension replaced, so "a.pts" gets "a.txt",
  // and an existing file of that name is overwritten. The name must be SaveModel's result, as the
  // form may already hold the input path again.
  std::ofstream out(NativePath(ChangeFileExt(saved, ".txt")), std::ios::binary | std::ios::trunc);
  out << report;
  if (!out) throw Exception("The error report could not be written to " + ChangeFileExt(saved, ".txt"));
}

namespace {

// The scan settings' pontic library folder. One starting with "." lies
// below the program folder (the installed default is the customer library
// of the dental design program beside this one) and counts only when it
// exists.
std::string PonticLibraryFolder(const std::string& setting) {
  // A setting without a leading dot is returned unchecked, even when its folder does not exist.
  if (setting.empty() || setting[0] != '.') return setting;
  const std::string folder = GetApplicationDir() + setting;
  try {
    if (DirectoryExists(NativePath(folder))) return folder;
  } catch (...) {
    // An unreadable place only means there is no default to offer.
  }
  return std::string();
}

}  // namespace

void TekSkinScanning::AddPonticToLibrary() {
  TPonticSaveInput input;
  input.LibraryFolder = PonticLibraryFolder(Setting("EditPonticLibraryFolder"));
  input.Mirror = SettingChecked("CheckBoxMirrorPontic");
  input.Notation = SettingChecked("RadioToothNumberingFDI") ? tnFDI : tnUniversal;
  if (!Host().RunPonticSaveForm(input)) return;
  ISkinForms& forms = Host().Forms();
  // The choices go back to the scan settings before anything is saved, so they are kept even if
  // the save then fails.
  if (FScanSettingsForm) {
    forms.SetControlValue(FScanSettingsForm, "EditPonticLibraryFolder", input.LibraryFolder);
    forms.SetControlValue(FScanSettingsForm, "CheckBoxMirrorPontic", input.Mirror ? "-1" : "0");
  }
  TObject* save = CurrentSaveForm();
  if (!save) return;
  forms.SetControlValue(save, "EditFileName", PonticLibraryFileName(input.LibraryFolder, input.ToothNumber));
  RebuildSaveForm(save, /*ignoreRebuildState=*/false);
  // Tooth number 0 means that no mirrored copy was asked for.
  if (input.MirrorToothNumber == 0) return;
  // The first file is in the library whatever happens to its mirror.
  try {
    TSysModel* model = SavedModel(save);
    // Thrown only to reach the handler below, so an empty mesh gives the same message as a failed
    // write.
    if (!model || model->Facets.Count == 0) throw Exception("no pontic mesh to mirror");
    // Mirroring works on a copy; done in place it would turn the model in the tree into the
    // opposite tooth.
    TSysModel mirror;
    mirror.Assign(*model);
    MirrorPonticModel(mirror);
    mirror.SaveToSTLFile(NativePath(PonticLibraryFileName(input.LibraryFolder, input.MirrorToothNumber)), nullptr);
  } catch (const std::exception&) {
    ShowMessageWide("Failed to mirror pontic");
  }
}
