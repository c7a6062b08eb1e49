#pragma once
// The main window as the workflow skins reach it: its controls by their
// object names (a menu by its menu item, "Panel4" the status bar), the
// order of the toolbars in the top dock, the skins' toolbars shown in the
// top dock or a document window's left dock, the presets of the model
// dialogs, the document windows' tree panels and captions, and the end of
// the program.

#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "skins/SkinHostUnit.h"
#include "skins/qt/SkinFormsQt.h"

class QFileDialog;
class QObject;
class QToolBar;
class TAssyFormWindow;
class TMordanaMainForm;
class TSkinToolbarQt;

class TMordanaSkinHost : public ISkinHost {
 public:
  explicit TMordanaSkinHost(TMordanaMainForm& form);
  ~TMordanaSkinHost();
  TMordanaSkinHost(const TMordanaSkinHost&) = delete;
  TMordanaSkinHost& operator=(const TMordanaSkinHost&) = delete;

  bool SetControlVisible(const std::string& name, bool visible) override;
  bool SetControlEnabled(const std::string& name, bool enabled) override;
  bool SetControlHint(const std::string& name, const std::string& hint) override;
  bool SetControlDown(const std::string& name, bool down) override;
  bool SetControlPicture(const std::string& name, const std::string& fileName) override;
  int32_t ControlImageIndex(const std::string& name) const override;
  bool SetToolbarPosition(const std::string& toolbar, int32_t position) override;
  void SetShowHints(bool show) override;
  void PlaceToolbar(TSkinToolbar& toolbar, TAssyForm* document, const std::string& dock) override;
  TSkinWindowGeometry WindowGeometry(TAssyForm* document, const TSkinToolbar* toolbar) const override;
  void PresetFileDialog(const std::string& dialog, const TFileDialogPreset& preset) override;
  TAssyForm* ActiveDocument() const override;
  bool OpenNewDocument() override;
  void SetTreePanel(TAssyForm& document, int32_t width, bool visible) override;
  void SetDocumentCaption(TAssyForm& document, const std::string& caption) override;
  std::string DocumentCaption(TAssyForm& document) const override;
  void SetMainWindowTitles(const std::string& caption, const std::string& windowText) override;
  void SetMainWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  const std::vector<std::string>& Arguments() const override;
  void Terminate() override;
  bool Terminating() const override { return FTerminating; }
  ISkinForms& Forms() override { return FForms; }
  TAssyForm* EarDocument(int32_t ear) const override;
  TGauge* MainGauge() override;
  void SetGaugeLabel(const std::string& text) override;
  void Beep() override;
  int32_t MessageAtMainWindow(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  void RepaintNow() override;
  void WaitUntilSplashClosed() override;
  int32_t CurrentEarSide() const override;
  bool RunSaveDialog(TSkinSaveDialog& dialog) override;
  bool RunOrderSaveForm(int32_t saveType, std::string& fileName, std::function<void()>& writeOrderInfo) override;
  int32_t ShowObjectPrompt(const TObjectPrompt& prompt) override;
  void RegisterObjectPromptKeys(TAssyForm& document, const std::string& filter) override;
  void WriteLanguageFile(const std::string& fileName, const std::function<void()>& registerKeys,
                         const std::vector<std::string>& documentFilters) override;
  bool LoadLanguageFile(const std::string& fileName, int32_t language) override;
  bool ShowErrorReport(std::string& report) override;
  bool RunPonticSaveForm(TPonticSaveInput& input) override;
  void ShowStandardView(TAssyForm& document, int32_t view) override;
  void BringToFront() override;
  void ActivateDocument(TAssyForm& document) override;
  void RedrawMainWindow() override;
  void WriteSettings() override;
  // Orthodontic casts
  bool RunModelOpenDialog(const std::string& title, const TFileDialogPreset& preset,
                          std::vector<std::string>& files) override;
  bool ControlDown(const std::string& name) const override;
  bool ControlEnabled(const std::string& name) const override;
  // The pontic flow and the virtual shell.
  bool ClickControlDown(const std::string& name, bool down) override;
  // Implant workflow
  int32_t ShowImplantPrompt(TImplantPrompt& prompt) override;
  bool RunMergeImplantForm(TMergeImplantParts& parts) override;
  std::string RunOpenDialog(const std::string& title, const std::string& filter) override;
  void SetWaitCursor(bool on) override;
  void PlaceProgressWindow(int32_t left, int32_t top) override;
  void PlaceProgressWindowInCorner(int32_t inset) override;
  void ShowProgressWindow(const std::string& caption, const std::string& info, int32_t maximum) override;
  void SetProgressInfo(const std::string& info) override;
  void ShowProgressSidePanel(bool visible) override;
  void StepProgressWindow() override;
  void HideProgressWindow() override;

  // Every text the gauge's label showed, in order (for the test-only
  // command script).
  const std::vector<std::string>& GaugeLabelHistory() const { return FGaugeLabels; }

  // What the skins set for Dialog (by its object name), applied before the
  // main window shows it.
  void ApplyFileDialogPreset(QFileDialog& dialog) const;
  bool ShowHints() const { return FShowHints; }
  // A control of the main window by name as the skins name it; null when
  // there is none.
  QObject* Control(const std::string& name) const;
  // The rows of the top dock with their toolbars' names, in order.
  std::vector<std::vector<std::string>> TopDockOrder();

 private:
  TAssyFormWindow* WindowOf(const TAssyForm& document) const;
  // The rows of the top dock, each in its order.
  std::vector<std::vector<QPointer<QToolBar>>>& TopRows();

  TMordanaMainForm& FForm;
  TSkinFormsQt FForms;
  std::map<std::string, TFileDialogPreset> FDialogPresets;
  std::map<const TSkinToolbar*, QPointer<TSkinToolbarQt>> FToolbars;
  std::vector<std::vector<QPointer<QToolBar>>> FTopRows;
  bool FShowHints = false;
  bool FTerminating = false;
  std::vector<std::string> FGaugeLabels;
};

// "Desc|*.a;*.b|..." as Qt's "Desc (*.a *.b);;...". A description that
// already ends with its patterns in brackets keeps its form.
QString QtFileFilter(const std::string& filter);
