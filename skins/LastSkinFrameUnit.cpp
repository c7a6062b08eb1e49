// What the shoe-last editions' skins share.

#include "skins/LastSkinFrameUnit.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// Drives a shoe-last skin as a row of steps, each tied to a feature in the document's tree and to
// a process button, either by hand or from a batch parameter file. A tree is loaded first, then
// its items are bound by text, and the step methods open, accept, cancel or rebuild the features
// behind them. In a batch run the parameter table supplies the input, output and tree paths, and
// the job ends by writing a completion mark and closing the host. Document, host and details
// window can each be null, so most methods test them and do nothing without them.
WB_REGISTER_CLASS(TLastSkinFrame);

namespace {

bool LastSkinListHolds(const std::vector<TAssyFeature>& kinds, TAssyFeature kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Returns the extension with its dot in upper case, so "work/last.qvm" gives ".QVM". A dot before
// the last slash belongs to a folder name: "v1.2/last" gives an empty string.
std::string LastSkinUpperExtension(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = fileName.substr(dot);
  // toupper is undefined for negative values, and bytes above 127 in a file name are negative
  // where char is signed, hence the cast to unsigned char.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// The step engine starts with an empty step list; InitSteps supplies the real one. The details
// window exists only if the service is installed, so LastDetailsForm may stay null for the frame's
// whole life.
TLastSkinFrame::TLastSkinFrame(TLastSkinOptions options)
    : Parameters(std::make_unique<TniLookup>()), FOptions(std::move(options)), FEngine(*this, {}) {
  if (LastSkinServices().CreateDetailsWindow) LastDetailsForm = LastSkinServices().CreateDetailsWindow();
}

TLastSkinFrame::~TLastSkinFrame() = default;

// The skin's own document wins if it is a TAssyForm; otherwise the host's active one is used. The
// result can be null and can change between calls, so callers fetch it anew and test it.
TAssyForm* TLastSkinFrame::Document() const {
  if (auto* own = dynamic_cast<TAssyForm*>(GetDocument())) return own;
  return GetHost() ? GetHost()->ActiveDocument() : nullptr;
}

// Sets the engine's steps and the button slots together, so both have the same length. The slots
// are null until buttons are stored in them, and calling this again drops the earlier pointers.
void TLastSkinFrame::InitSteps(const std::vector<int32_t>& stepReach) {
  FEngine.SetSteps(stepReach);
  ProcessButtons.assign(stepReach.size(), nullptr);
}

// The key is the edition's prefix, an underscore and the English text itself, so changing a text
// passed here also changes the key under which its translation is looked up.
std::string TLastSkinFrame::GetText(const std::string& text) const {
  return LanguageText(FOptions.KeyPrefix + "_" + text, text);
}

// Matches by address, not by caption or name. A button outside the process row, such as a view
// button, gives -1.
int32_t TLastSkinFrame::ProcessStepOf(const TSkinButton& button) const {
  for (size_t i = 0; i < ProcessButtons.size(); ++i)
    if (ProcessButtons[i] == &button) return static_cast<int32_t>(i);
  return -1;
}

const std::vector<std::string>& TLastSkinFrame::SkinArguments() const {
  // Static, because the method returns a reference: the empty list must outlive the call when
  // there is no host.
  static const std::vector<std::string> kLastSkinNoArguments;
  return GetHost() ? GetHost()->Arguments() : kLastSkinNoArguments;
}

void TLastSkinFrame::RegisterCommonLastKeys(const std::string& filter) {
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  document->RegisterText("Mordana_MainForm_Help1", "Help", filter);
  document->RegisterText("Mordana_MainForm_About1", "About", filter);
  const std::pair<const char*, const char*> details[] = {
      {"Brenmark_LastDetails", "Last details"},  {"Brenmark_Information", "Information"},
      {"Brenmark_LastNumber", "Last number"},    {"Brenmark_Size", "Size"},
      {"Brenmark_Manufacturer", "Manufacturer"}, {"Brenmark_ManufacturerNumber", "Manufacturer number"}};
  for (const auto& [key, text] : details) document->RegisterText(key, text, filter);
}

void TLastSkinFrame::ExtractBatchLanguageFile() {
  if (!Parameters) return;
  const std::string& prefix = FOptions.KeyPrefix;
  const std::string file = BatchUtf8Value(*Parameters, "MULTILANGUAGEFILE");
  // Both entries are needed: a file name, and a YES in any letter case. Without the YES the same
  // file name serves LoadBatchLanguageFile alone.
  if (file.empty() || UpperCaseAscii(Parameters->Lookup("EXTRACTMULTILANGUAGE")) != "YES") return;
  ISkinHost* host = GetHost();
  if (!host) return;
  try {
    host->WriteLanguageFile(file,
                            [&] {
                              RegisterLanguageKeys("Mordana");
                              RegisterLanguageKeys(prefix);
                            },
                            {"Mordana", prefix, "Brenmark"});
  } catch (const std::exception& e) {
    ShowSkinMessage(e.what());
  }
}

void TLastSkinFrame::LoadBatchLanguageFile() {
  if (!Parameters) return;
  const std::string file = BatchUtf8Value(*Parameters, "MULTILANGUAGEFILE");
  ISkinHost* host = GetHost();
  if (file.empty() || !host) return;
  TvoLanguage language = voLanguage_English;
  if (const std::string name = BatchUtf8Value(*Parameters, "LANGUAGE"); !name.empty()) {
    try {
      // An unknown name throws before the assignment takes place, so English remains and the file
      // is still loaded.
      language = LanguageNameToIndex(name);
    } catch (const EConvertError&) {
    }
  }
  host->LoadLanguageFile(file, static_cast<int32_t>(language));
}

std::string TLastSkinFrame::BatchPath(const std::string& name) const { return BatchUtf8Value(*Parameters, name); }

// Ends a batch run in a fixed order: check the rebuild, save the tree, write the mark, close. Each
// failure returns early, which leaves the window open and the mark unwritten. A save form without
// a feature interface does not count as failed, and an empty TREEPATH merely skips the tree.
void TLastSkinFrame::FinishBatchJob(TObject* saveForm, bool saveTree) {
  IFeatureInterface* save = GetFeatureInterface(saveForm);
  if (save && !save->GetRebuildSucceeded()) return;
  if (saveTree) {
    const std::string tree = BatchPath("TREEPATH");
    if (!tree.empty() && !SaveTree(tree)) return;
  }
  if (ParameterFileName.empty()) return;
  // Clearing drops every batch path from memory, so TREEPATH has to be read before this point.
  Parameters->Clear();
  Parameters->SetValue("COMPLETED", "YES");
  try {
    WriteBatchCompleted(ParameterFileName);
  } catch (const std::exception& e) {
    ShowSkinMessage(e.what());
    return;
  }
  CloseMainWindow();
}

void TLastSkinFrame::ZoomAllInFrontView() {
  TAssyForm* document = Document();
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view || !view->FrontView || !view->ObjectTransform) return;
  TObjectTransform front;
  document->GetZoomAllTransform(front, view->FrontView.get());
  view->ObjectTransform->Assign(front);
}

void TLastSkinFrame::CloseMainWindow() {
  if (GetHost()) GetHost()->Terminate();
}

// Fills the save form from the batch file only if an output path is given. The yes and no handlers
// are bound in either case, so an interactive save gets them too.
void TLastSkinFrame::BindBatchSaveForm(TObject* saveForm, std::function<void()> onYes, std::function<void()> onNo) {
  if (!saveForm) return;
  ISkinHost* host = GetHost();
  const std::string output = BatchPath("OUTPUTMODELPATH");
  if (!output.empty() && host) {
    host->Forms().SetControlValue(saveForm, "EditFileName", output);
    host->Forms().SetControlValue(saveForm, "ChBoxOverWrite", "-1");
  }
  if (LastSkinServices().SetSaveBeforeClose)
    LastSkinServices().SetSaveBeforeClose(saveForm, std::move(onYes), std::move(onNo));
}

// Each text is kept in Messages as well as shown, so it can still be read after the message box is
// gone.
void TLastSkinFrame::ShowSkinMessage(const std::string& text) {
  Messages.push_back(text);
  ShowMessageWide(text);
}

// ---- The open form

bool TLastSkinFrame::HasOpenForm() const {
  TAssyForm* document = Document();
  return document && document->GetActiveFeatureForm() && document->GetActiveFeatureForm()->GetVisible();
}

std::string TLastSkinFrame::OpenFormStepCaption() const {
  TAssyForm* document = Document();
  IFeatureEditor* editor = document ? document->GetActiveFeatureForm() : nullptr;
  return editor ? StepCaption(editor) : std::string();
}

// Returns whether the caller may move on. No open form, or a form of a kind in neither list, gives
// true and the form is left alone. Presentation kinds are accepted without looking at a rebuild;
// only the accepted kinds can give false.
bool TLastSkinFrame::AcceptActiveForm() {
  if (!HasOpenForm()) return true;
  TAssyForm* document = Document();
  IFeatureEditor* editor = document->GetActiveFeatureForm();
  const TAssyFeature kind = document->GetActiveFeatureFormType();
  if (LastSkinListHolds(FOptions.PresentationKinds, kind)) {
    editor->AcceptForm();
    return true;
  }
  if (!LastSkinListHolds(FOptions.AcceptedKinds, kind)) return true;
  editor->AcceptForm();
  IFeatureInterface* feature = GetFeatureInterface(editor);
  // The editor may not carry the rebuild result itself, so the feature behind its tree item is
  // asked next. If neither has one, there is nothing that could have failed and the step passes.
  if (!feature) feature = GetItemFeatureInterface(editor->GetTreeItem());
  return feature == nullptr || feature->GetRebuildSucceeded();
}

void TLastSkinFrame::CancelActiveForm() {
  if (!HasOpenForm()) return;
  TAssyForm* document = Document();
  if (LastSkinListHolds(FOptions.CancelledKinds, document->GetActiveFeatureFormType()))
    document->GetActiveFeatureForm()->CancelForm();
}

void TLastSkinFrame::OpenStepForm(TObject* form) {
  TAssyForm* document = Document();
  TFeatureTreeItem* item = ItemOfFeature(form);
  if (!document || !item) return;
  // The plain English word counts as not yet translated, so it is looked up again at each opening.
  // A language file loaded after the first step opened therefore still takes effect.
  if (PreparingText.empty() || PreparingText == "preparing") PreparingText = GetText("preparing");
  ShowProgressLabel(StepCaption(form) + " (" + PreparingText + ")");
  item->SetSelected(/*value=*/true);
  document->EditItem(item);
  ShowProgressLabel("");
}

bool TLastSkinFrame::RebuildStepFeature(TObject* form) {
  TAssyForm* document = Document();
  TFeatureTreeItem* item = ItemOfFeature(form);
  if (!document || !item) return false;
  ShowProgressLabel(StepCaption(form));
  IFeatureInterface* feature = GetFeatureInterface(form);
  // Cleared before the rebuild, so that a success left from an earlier run cannot be taken for the
  // result of this one.
  if (feature) feature->SetRebuildSucceeded(/*value=*/false);
  document->RebuildItem(item);
  ShowProgressLabel("");
  // A feature without the interface is rebuilt as well but reports false, since its success cannot
  // be known.
  return feature != nullptr && feature->GetRebuildSucceeded();
}

bool TLastSkinFrame::OpenInputModel(TObject* fileForm, const std::function<void()>& loaded) {
  // OpenSourceStep takes its own copy of the callback and moves that one, so the callback here
  // stays usable. False means that no batch path was given and the form was opened; the handler
  // set on the form is then the one to call loaded. True means the batch path was used without
  // opening the form, so loaded is called here.
  if (!OpenSourceStep(fileForm, loaded, "*.wrl", "VRML file (*.wrl)|*.wrl")) return false;
  if (loaded) loaded();
  return true;
}

// ---- The step buttons

void TLastSkinFrame::ClickStepButton(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(ProcessButtons.size())) return;
  // Hidden or disabled buttons run too: the batch run clicks its hidden
  // open step.
  if (TSkinButton* button = ProcessButtons[static_cast<size_t>(index)]) ProcessButtonClick(*button);
}

void TLastSkinFrame::ShowProgressLabel(const std::string& text) {
  // The repaint follows at once because callers go straight on into EditItem or RebuildItem.
  if (GetHost()) GetHost()->SetGaugeLabel(text);
  RepaintGaugePanel();
}

void TLastSkinFrame::RepaintGaugePanel() {
  if (GetHost()) GetHost()->RepaintNow();
}

void TLastSkinFrame::DeselectAllItems() {
  if (TAssyForm* document = Document()) document->DeselectAll();
}

bool TLastSkinFrame::StepButtonVisible(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(ProcessButtons.size())) return false;
  const TSkinButton* button = ProcessButtons[static_cast<size_t>(index)];
  return button && button->GetVisible();
}

void TLastSkinFrame::ShowStepButton(int32_t index, bool enabled, bool down) {
  // Unlike StepButtonVisible this does no checking: the index must be in range and its slot must
  // hold a button. A disabled button keeps the down state it had.
  TSkinButton* button = ProcessButtons[static_cast<size_t>(index)];
  button->SetEnabled(enabled);
  if (enabled) button->SetDown(down);
}

// ---- Tree, batch file and details

bool TLastSkinFrame::LoadTree(std::string fileName) {
  ISkinHost* host = GetHost();
  TAssyForm* document = Document();
  const bool normalUser = GlobalMordanaProperty().UserLevel == 0;
  // Done before the file is chosen, so for user level 0 the panel stays changed even if the dialog
  // is cancelled. TreeAlwaysHidden does the same for other levels, but only once the file has
  // passed its checks.
  if (host && document && normalUser) host->SetTreePanel(*document, 0, false);
  if (fileName.empty()) {
    if (!host) return false;
    TFileDialogPreset preset;
    preset.DefaultExt = "*.qvm";
    preset.FileName = "*.qvm";
    preset.Filter = "Quorin file (*.qvm)|*.qvm";
    std::vector<std::string> files;
    // A cancelled dialog is no error: the method returns false without a message.
    if (!host->RunModelOpenDialog("", preset, files) || files.empty()) return false;
    fileName = files.front();
  }
  if (!FileExists(fileName)) {
    ShowSkinMessage("File does not exist: " + fileName);
    return false;
  }
  if (LastSkinUpperExtension(fileName) != ".QVM") {
    ShowSkinMessage("File not in QVM format: " + fileName);
    return false;
  }
  if (document) {
    // A new document has no root item yet, so the tree is set up before the file is read into it.
    if (!document->GetRootItem()) document->InitFeatureTree();
    if (host) {
      if (FOptions.TreeAlwaysHidden) host->SetTreePanel(*document, 0, false);
      host->SetDocumentCaption(*document, fileName);
    }
    try {
      document->LoadTreeFile(fileName);
    } catch (const std::exception& e) {
      ShowSkinMessage(e.what());
      return false;
    }
  }
  if (FOptions.AutoRebuildOffAtLoad) GlobalMordanaProperty().AutoRebuild = false;
  SetDisplayDefaults();
  // Binding must follow the load, since it searches the items that the load created, and it comes
  // before the button states are set.
  BindTreeItems();
  if (FOptions.EnableViewButtonsAtLoad)
    for (TSkinButton* button : ViewButtons)
      if (button) button->SetEnabled(/*enabled=*/true);
  SetButtonStates(1, /*pressed=*/false);
  if (document) document->Redraw();
  // Set last, so SetButtonStates above still runs with the engine on its previous step.
  FEngine.CurrentStep = 1;
  return true;
}

bool TLastSkinFrame::SaveTree(const std::string& fileName) {
  TAssyForm* document = Document();
  if (!document || fileName.empty()) return false;
  try {
    WriteTreeFile(*document, fileName);
  } catch (const std::exception& e) {
    ShowSkinMessage(e.what());
    return false;
  }
  return true;
}

void TLastSkinFrame::SaveTreeWithDialog() {
  CancelActiveForm();
  // Stays off afterwards, even if the save dialog is cancelled.
  GlobalMordanaProperty().AutoRebuild = false;
  TAssyForm* document = Document();
  if (!document || !GetHost()) return;
  TSkinSaveDialog dialog;
  dialog.DefaultExt = "qvm";
  dialog.Filter = "Quorin file (*.qvm)|*.qvm";
  if (GetHost()->RunSaveDialog(dialog) && !dialog.FileName.empty()) document->SaveTreeFile(dialog.FileName);
}

bool TLastSkinFrame::ReadParameterFile(const std::string& fileName) {
  // Remembered before loading, because FinishBatchJob writes its completion mark to this same
  // file.
  ParameterFileName = fileName;
  try {
    Parameters->LoadFromFile(fileName);
  } catch (const std::exception& e) {
    ShowSkinMessage(e.what());
    return false;
  }
  return true;
}

void TLastSkinFrame::ShowLastDetails(const TniLookup& table) {
  if (!LastDetailsForm) return;
  // The values go by position: last id, size, manufacturer, manufacturer number. The size key
  // comes from the options, so editions can name it differently.
  LastDetailsForm->SetValues({BatchUtf8Value(table, kBatchLastIdName), BatchUtf8Value(table, FOptions.SizeKey),
                              BatchUtf8Value(table, kBatchManufacturerName),
                              BatchUtf8Value(table, kBatchManufacturerNumberName)});
}

void TLastSkinFrame::SetDisplayDefaults() {
  TGlobalBaseProperty& view = GlobalBaseProperty();
  view.LightingType = lt_DIRECTIONAL;
  view.TwoSidedLighting = tsl_SYMMETRIC_LIGHT;
  view.UseAcceleration = true;
  GlobalMordanaProperty().ShowVisualisationStatistics = false;
}

bool TLastSkinFrame::BindItemsByText(const std::vector<std::pair<std::string, TObject**>>& table) {
  // All targets are cleared first, so no pointer into a previous tree survives when an item is
  // missing from the new one.
  for (const auto& entry : table) *entry.second = nullptr;
  TAssyForm* document = Document();
  TFeatureTreeItem* root = document ? document->GetRootItem() : nullptr;
  // Texts must match exactly, case included. If two items carry the same text, the later one in
  // GetNext order wins, because the walk does not stop at a match.
  for (TFeatureTreeItem* item = root; item; item = item->GetNext())
    for (const auto& entry : table)
      if (item->GetText() == entry.first) *entry.second = item->GetData();
  const bool complete =
      std::all_of(table.begin(), table.end(), [](const auto& entry) { return *entry.second != nullptr; });
  if (!complete) ShowSkinMessage("Warning: Incompatible tree file!");
  return complete;
}

// ---- Toolbars

TSkinButton& TLastSkinFrame::AddToolbarButton(TSkinToolbar& toolbar, const std::string& name, int32_t groupIndex,
                                              int32_t imageIndex, const std::string& hint, bool processButton) {
  TSkinButton& button = toolbar.AddButton(name);
  button.SetCaption("");
  button.SetHint(hint);
  button.SetShowHint(/*show=*/true);
  button.SetSize(36, 36);
  button.SetImageIndex(imageIndex);
  // Lets every button of a group be up at once, so a toggle can be released by clicking it again.
  button.SetAllowAllUp(/*allow=*/true);
  button.SetGroupIndex(groupIndex);
  // Buttons start disabled; view buttons can be enabled by LoadTree, if the options ask for it.
  button.SetEnabled(/*enabled=*/false);
  if (processButton)
    button.OnClick = [this](TSkinButton& b) { ProcessButtonClick(b); };
  else
    button.OnClick = [this](TSkinButton& b) { ViewButtonClick(b); };
  return button;
}

std::string TLastSkinFrame::ButtonImageFile(int32_t index) const {
  if (index < 0 || ButtonImageFolder.empty()) return std::string();
  // Numbers below ten get a leading zero: 7 gives "Image07.png" and 12 gives "Image12.png".
  return GetApplicationDir() + ButtonImageFolder + "/Image" + (index < 10 ? "0" : "") + std::to_string(index) + ".png";
}

std::string TLastSkinFrame::SmallImageFile(int32_t index) const {
  if (index < 0 || ButtonImageFolder.empty()) return std::string();
  return GetApplicationDir() + ButtonImageFolder + "/Small" + (index < 10 ? "0" : "") + std::to_string(index) + ".png";
}

void TLastSkinFrame::CreateToolbars() {
  // The base class goes first, because the toolbars are used below without a null test.
  TSkin::CreateToolbars();
  SetDisplayDefaults();
  ISkinHost* host = GetHost();
  if (!host) return;
  GetProcessToolbar()->ImageFile = [this](int32_t index) { return ButtonImageFile(index); };
  GetViewToolbar()->ImageFile = [this](int32_t index) { return ButtonImageFile(index); };
  host->SetControlVisible("WireframeBtn", true);
  host->SetControlVisible("ShadedBtn", true);
  const char* viewButtons[6] = {"btnFrontView", "btnRearView", "btnLeftView",
                                "btnRightView", "btnTopView",  "btnBottomView"};
  for (int32_t i = 0; i < 6; ++i) {
    // Pictures count from 1 while the array counts from 0, so the front view takes "Small01.png"
    // and the bottom view "Small06.png". A missing file leaves the button's present picture.
    const std::string glyph = SmallImageFile(i + 1);
    if (!glyph.empty() && FileExists(glyph)) host->SetControlPicture(viewButtons[i], glyph);
  }
  for (const char* hidden : {"Dock973", "ToolbarQuorin1", "ToolbarQuorin2", "ToolbarQuorin3", "ToolbarQuorin4",
                             "btnSetViewNormalTo", "FeatureDependantShadingBtn", "File1", "Insert1"})
    host->SetControlVisible(hidden, false);
  for (const char* shown : {"Gauge1", "GaugeLabel", "Panel4", "PerspectiveBtn"}) host->SetControlVisible(shown, true);
  host->SetControlEnabled("Panel4", true);
  GlobalBaseProperty().BoundaryColour = 0x0000E0;
  // The order is the reverse of Document(): here the host's active document comes before the
  // skin's own.
  TAssyForm* document = host->ActiveDocument() ? host->ActiveDocument() : Document();
  host->PlaceToolbar(*GetProcessToolbar(), document, "DockLeft");
  host->SetToolbarPosition("ProcessToolBar", 0);
  GetViewToolbar()->SetCaption("View");
}

void TLastSkinFrame::FloatViewToolbar() {
  // Floated once its buttons are made, so that it takes their size.
  if (GetHost() && GetViewToolbar()) GetHost()->PlaceToolbar(*GetViewToolbar(), Document(), "Floating");
  PlaceDetailsWindow();
}

void TLastSkinFrame::PlaceDetailsWindow() {
  ISkinHost* host = GetHost();
  if (!host || !LastDetailsForm) return;
  TAssyForm* document = host->ActiveDocument() ? host->ActiveDocument() : Document();
  const TSkinWindowGeometry g = host->WindowGeometry(document, GetProcessToolbar());
  // Puts the window just right of the process toolbar, inside the document area. With MainLeft
  // 100, DocumentLeft 8 and ToolbarWidth 40, its left edge is at 168.
  LastDetailsForm->MoveTo(g.MainLeft + g.DocumentLeft + g.ToolbarWidth + 20, g.MainTop + g.DocumentTop + 74);
}

// ---- View toggles

void TLastSkinFrame::ClickViewToggle(TSkinButton& button, TSkinButton* splines, TSkinButton* details) {
  // Either pointer may be null, which never equals the address of a real button. A click on any
  // other button only redraws.
  if (&button == splines) {
    GlobalBaseProperty().ShowSplines = button.GetDown();
  } else if (&button == details && LastDetailsForm) {
    LastDetailsForm->SetVisible(button.GetDown());
  }
  if (TAssyForm* document = Document()) document->Redraw();
}

void TLastSkinFrame::TranslateViewToggles(TSkinButton* splines, TSkinButton* details) {
  if (splines) splines->SetHint(GetText("Show/hide splines"));
  if (details) details->SetHint(GetText("View Last Details"));
  if (LastDetailsForm)
    LastDetailsForm->Translate(
        [this](const std::string& key, const std::string& text) { return LanguageText(key, text); });
}

// ---- The open step

bool TLastSkinFrame::OpenSourceStep(TObject* source, std::function<void()> loaded, const std::string& extension,
                                    const std::string& filter) {
  TFeatureTreeItem* item = ItemOfFeature(source);
  if (!Document() || !item) return false;
  DeselectAllItems();
  item->SetSelected(/*value=*/true);
  // The handler is attached before the form can open, so that it is already in place when the user
  // closes it. After the move, loaded must not be used again in this method.
  if (LastSkinServices().SetFormClosed) LastSkinServices().SetFormClosed(source, std::move(loaded));
  if (ISkinHost* host = GetHost()) {
    TFileDialogPreset preset;
    preset.DefaultExt = extension;
    preset.FileName = extension;
    preset.Filter = filter;
    host->PresetFileDialog("OpenDialogModel", preset);
  }
  const std::string input = BatchUtf8Value(*Parameters, "INPUTMODELPATH");
  if (input.empty()) {
    OpenStepForm(source);
    return false;
  }
  // A source that takes no file name is still rebuilt, with whatever it already holds.
  if (auto* file = dynamic_cast<IFileSourceForm*>(source)) file->SetFileName(input);
  RebuildStepFeature(source);
  return true;
}
