#pragma once
// A main window for the skins' tests: it records what a skin asks of it and
// hands the feature forms to the forms object the test gives (none for
// tests without forms); and the user's folder moved below the test's own.

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Gauge.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/ymToothNumberingUnit.h"

class TRecordingSkinHost : public ISkinHost {
 public:
  explicit TRecordingSkinHost(ISkinForms* forms = nullptr) : FormsObject(forms) {}

  bool SetControlVisible(const std::string& name, bool visible) override { return Set(Visible, name, visible); }
  bool SetControlEnabled(const std::string& name, bool enabled) override { return Set(Enabled, name, enabled); }
  bool SetControlHint(const std::string& name, const std::string& hint) override { return Set(Hints, name, hint); }
  bool SetControlDown(const std::string& name, bool down) override { return Set(Down, name, down); }
  bool SetControlPicture(const std::string& name, const std::string& file) override {
    return Set(Pictures, name, file);
  }
  int32_t ControlImageIndex(const std::string& name) const override {
    auto found = ImageIndices.find(name);
    return found == ImageIndices.end() ? -1 : found->second;
  }
  bool SetToolbarPosition(const std::string& toolbar, int32_t position) override {
    Positions.emplace_back(toolbar, position);
    return true;
  }
  void SetShowHints(bool show) override { ShowHints = show; }
  void PlaceToolbar(TSkinToolbar& toolbar, TAssyForm*, const std::string& dock) override {
    Placed.emplace_back(toolbar.Name(), dock);
  }
  TSkinWindowGeometry WindowGeometry(TAssyForm*, const TSkinToolbar*) const override { return Geometry; }
  void PresetFileDialog(const std::string& dialog, const TFileDialogPreset& preset) override {
    Dialogs[dialog] = preset;
  }
  TAssyForm* ActiveDocument() const override { return Active; }
  // The new window's document comes from NewDocument (none: no window
  // opens) and becomes the active one.
  bool OpenNewDocument() override {
    ++NewDocuments;
    TAssyForm* made = NewDocument ? NewDocument() : nullptr;
    if (made) Active = made;
    return made != nullptr;
  }
  std::function<TAssyForm*()> NewDocument;
  int32_t NewDocuments = 0;
  // The progress window: where it was placed, each show ("caption|info|
  // maximum"), each info line, the steps, and whether it shows.
  void PlaceProgressWindow(int32_t left, int32_t top) override { ProgressPlaces.emplace_back(left, top); }
  void PlaceProgressWindowInCorner(int32_t inset) override { ProgressCornerInsets.push_back(inset); }
  void ShowProgressWindow(const std::string& caption, const std::string& info, int32_t maximum) override {
    ProgressShows.push_back(caption + "|" + info + "|" + std::to_string(maximum));
    ProgressVisible = true;
  }
  void SetProgressInfo(const std::string& info) override { ProgressInfos.push_back(info); }
  void StepProgressWindow() override { ++ProgressSteps; }
  void HideProgressWindow() override { ProgressVisible = false; }
  void ShowProgressSidePanel(bool visible) override { ProgressSidePanel = visible; }
  bool ProgressSidePanel = true;
  std::vector<std::pair<int32_t, int32_t>> ProgressPlaces;
  std::vector<int32_t> ProgressCornerInsets;
  std::vector<std::string> ProgressShows;
  std::vector<std::string> ProgressInfos;
  int32_t ProgressSteps = 0;
  bool ProgressVisible = false;
  void SetTreePanel(TAssyForm&, int32_t width, bool visible) override {
    TreeWidth = width;
    TreeVisible = visible;
  }
  void SetDocumentCaption(TAssyForm&, const std::string& caption) override { Caption = caption; }
  std::string DocumentCaption(TAssyForm&) const override { return Caption; }
  void SetMainWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height) override {
    Bounds.push_back({left, top, width, height});
  }
  const std::vector<std::string>& Arguments() const override { return Args; }
  int32_t CurrentEarSide() const override { return EarSide; }
  void Terminate() override { Terminated = true; }
  bool Terminating() const override { return Terminated; }
  ISkinForms& Forms() override {
    if (!FormsObject) throw std::logic_error("this test gives the skin no feature forms");
    return *FormsObject;
  }
  TAssyForm* EarDocument(int32_t ear) const override { return ear == 0 || ear == 1 ? Ears[ear] : nullptr; }
  TGauge* MainGauge() override { return &Gauge; }
  void SetGaugeLabel(const std::string& text) override { GaugeLabels.push_back(text); }
  void Beep() override { ++Beeps; }
  int32_t MessageAtMainWindow(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    return MessageDlgWide(text, type, buttons);
  }
  void RepaintNow() override { ++Repaints; }
  // Answers with the next of SaveAnswers (empty: cancelled), records what
  // the dialog showed.
  bool RunSaveDialog(TSkinSaveDialog& dialog) override {
    SaveDialogs.push_back(dialog);
    if (SaveAnswers.empty()) return false;
    const std::string answer = SaveAnswers.front();
    SaveAnswers.erase(SaveAnswers.begin());
    if (answer.empty()) return false;
    dialog.FileName = answer;
    return true;
  }
  bool RunOrderSaveForm(int32_t saveType, std::string& fileName, std::function<void()>& writeOrderInfo) override {
    OrderSaveTypes.push_back(saveType);
    if (OrderSaveAnswer.empty()) return false;
    fileName = OrderSaveAnswer;
    writeOrderInfo = [this] { ++OrderInfoWrites; };
    return true;
  }
  int32_t ShowObjectPrompt(const TObjectPrompt& prompt) override {
    Prompts.push_back(prompt);
    return PromptAnswer;
  }
  void RegisterObjectPromptKeys(TAssyForm&, const std::string& filter) override { PromptKeyFilters.push_back(filter); }
  void WriteLanguageFile(const std::string& fileName, const std::function<void()>& registerKeys,
                         const std::vector<std::string>& documentFilters) override {
    LanguageFiles.push_back({fileName, documentFilters});
    registerKeys();
  }
  struct TLanguageFileCall {
    std::string FileName;
    std::vector<std::string> DocumentFilters;
  };
  std::vector<TLanguageFileCall> LanguageFiles;
  bool LoadLanguageFile(const std::string& fileName, int32_t language) override {
    LoadedLanguageFiles.emplace_back(fileName, language);
    return true;
  }
  std::vector<std::pair<std::string, int32_t>> LoadedLanguageFiles;
  bool ShowErrorReport(std::string& report) override {
    ++ErrorReports;
    if (ErrorReportText.empty()) return false;
    report = ErrorReportText;
    return true;
  }
  // Records what the dialog was given and answers PonticAnswer when set
  // (its folder, mirror choice and numbers), cancelled otherwise.
  bool RunPonticSaveForm(TPonticSaveInput& input) override {
    PonticDialogs.push_back(input);
    if (!PonticAnswer) return false;
    input = *PonticAnswer;
    return true;
  }
  void ShowStandardView(TAssyForm&, int32_t view) override { Views.push_back(view); }
  void BringToFront() override { ++Fronts; }
  void ActivateDocument(TAssyForm& document) override {
    Activated.push_back(&document);
    Active = &document;
  }
  void RedrawMainWindow() override { ++Redraws; }
  void WriteSettings() override { ++SettingsWrites; }
  // Orthodontic casts: the open dialog answers the next of ModelOpenAnswers
  // (empty: cancelled) and records its title and presets; a button is down
  // and enabled as the skin last set it.
  bool RunModelOpenDialog(const std::string& title, const TFileDialogPreset& preset,
                          std::vector<std::string>& files) override {
    ModelOpenDialogs.emplace_back(title, preset);
    files.clear();
    if (ModelOpenAnswers.empty()) return false;
    files = ModelOpenAnswers.front();
    ModelOpenAnswers.erase(ModelOpenAnswers.begin());
    return !files.empty();
  }
  bool ControlDown(const std::string& name) const override {
    auto found = Down.find(name);
    return found != Down.end() && found->second;
  }
  bool ControlEnabled(const std::string& name) const override {
    auto found = Enabled.find(name);
    return found != Enabled.end() && found->second;
  }
  // The pontic flow and the virtual shell: the state and the command run.
  bool ClickControlDown(const std::string& name, bool down) override {
    Clicked.emplace_back(name, down);
    return Set(Down, name, down);
  }
  // Implant workflow: the prompt answers ImplantChoice (-1: cancelled), the
  // parts form MergeParts when set, the open dialog OpenAnswer.
  int32_t ShowImplantPrompt(TImplantPrompt& prompt) override {
    ImplantPrompts.push_back(prompt);
    if (ImplantChoice < 0) return 2;  // mrCancel
    prompt.Choice = ImplantChoice;
    return 1;  // mrOk
  }
  bool RunMergeImplantForm(TMergeImplantParts& parts) override {
    MergeForms.push_back(parts);
    if (!MergeParts) return false;
    const bool merged = parts.CylindersMerged;
    parts = *MergeParts;
    parts.CylindersMerged = merged;
    return true;
  }
  std::string RunOpenDialog(const std::string& title, const std::string& filter) override {
    OpenDialogs.emplace_back(title, filter);
    return OpenAnswer;
  }
  void SetWaitCursor(bool on) override {
    WaitCursorDepth += on ? 1 : -1;
    WaitCursorCalls.push_back(on);
  }

  // The last state the skin gave each control.
  std::map<std::string, bool> Visible, Enabled, Down;
  std::map<std::string, std::string> Hints, Pictures;
  std::map<std::string, int32_t> ImageIndices;
  // Every position asked for, in order.
  std::vector<std::pair<std::string, int32_t>> Positions;
  std::vector<std::pair<std::string, std::string>> Placed;
  TSkinWindowGeometry Geometry;
  std::map<std::string, TFileDialogPreset> Dialogs;
  std::vector<std::vector<int32_t>> Bounds;
  std::vector<std::string> Args;
  TAssyForm* Active = nullptr;
  // The two ears' documents and the main window's gauge with every text
  // its label showed.
  TAssyForm* Ears[2] = {nullptr, nullptr};
  TGauge Gauge;
  std::vector<std::string> GaugeLabels;
  // The workflow's dialogs: what each showed and the answers they give.
  std::vector<TSkinSaveDialog> SaveDialogs;
  std::vector<std::string> SaveAnswers;
  std::vector<int32_t> OrderSaveTypes;
  std::string OrderSaveAnswer;
  int32_t OrderInfoWrites = 0;
  std::vector<TObjectPrompt> Prompts;
  int32_t PromptAnswer = 2;  // mrCancel
  std::vector<std::string> PromptKeyFilters;
  int32_t ErrorReports = 0;
  std::string ErrorReportText;
  std::vector<int32_t> Views;
  std::vector<TPonticSaveInput> PonticDialogs;
  std::optional<TPonticSaveInput> PonticAnswer;
  std::vector<TAssyForm*> Activated;
  std::vector<TImplantPrompt> ImplantPrompts;
  int32_t ImplantChoice = -1;
  std::vector<TMergeImplantParts> MergeForms;
  std::optional<TMergeImplantParts> MergeParts;
  std::vector<std::pair<std::string, std::string>> OpenDialogs;
  std::string OpenAnswer;
  std::vector<std::pair<std::string, TFileDialogPreset>> ModelOpenDialogs;
  std::vector<std::vector<std::string>> ModelOpenAnswers;
  // Implant workflow: the wait cursor's nesting now and every call in order.
  int32_t WaitCursorDepth = 0;
  std::vector<bool> WaitCursorCalls;
  int32_t Beeps = 0, Repaints = 0, Fronts = 0, Redraws = 0, SettingsWrites = 0;
  // The pontic flow and the virtual shell: the buttons clicked and to which state.
  std::vector<std::pair<std::string, bool>> Clicked;
  std::string Caption = "unset";
  int32_t TreeWidth = -1;
  bool TreeVisible = true;
  bool ShowHints = false;
  bool Terminated = false;
  int32_t EarSide = 2;
  ISkinForms* FormsObject;

 private:
  template <class T>
  static bool Set(std::map<std::string, T>& map, const std::string& name, T value) {
    map[name] = std::move(value);
    return true;
  }
};

// XDG_CONFIG_HOME pointed at Folder for the helper's life: the user's
// copies of program files and reports without a path of their own go
// there, not into the real user's folder.
class TScopedConfigHome {
 public:
  explicit TScopedConfigHome(const std::string& folder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    FHad = old != nullptr;
    if (old) FOld = old;
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~TScopedConfigHome() {
    if (FHad)
      ::setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  TScopedConfigHome(const TScopedConfigHome&) = delete;
  TScopedConfigHome& operator=(const TScopedConfigHome&) = delete;

 private:
  bool FHad = false;
  std::string FOld;
};
