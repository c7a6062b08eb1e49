#pragma once
// What the shoe-last editions' skins share: the process and view buttons of
// their toolbars, the step machine (lasts/LastStepEngineUnit.h) over the
// active document's open feature form, tree loading and binding by item
// text, the batch parameter file of a "-i" run and the last-details window.
// The per-skin differences (which kinds of form the skin accepts and
// cancels, whether the tree is always hidden, where the view buttons are
// enabled, the language-key prefix) are options of the frame, not copies of
// it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "lasts/LastStepEngineUnit.h"
#include "skins/SkinUnit.h"

class ILastDetailsWindow;
class TAssyForm;
class TniLookup;
class TSkinButton;
class TSkinToolbar;

struct TLastSkinOptions {
  // Language keys are Prefix + "_" + the English text ("LastMeasurement").
  std::string KeyPrefix;
  // The document's tree hidden after every load, whatever the user level.
  bool TreeAlwaysHidden = false;
  // The automatic rebuild switched off after every load.
  bool AutoRebuildOffAtLoad = false;
  // The view buttons enabled once a tree is bound.
  bool EnableViewButtonsAtLoad = false;
  // Kinds of open form confirmed through their OK: presentation forms
  // answer true, the others their rebuild's result. Any other kind is left
  // open and counts as accepted.
  std::vector<TAssyFeature> PresentationKinds;
  std::vector<TAssyFeature> AcceptedKinds;
  // Kinds of open form that Cancel closes; any other is left open.
  std::vector<TAssyFeature> CancelledKinds;
  // The batch key whose value the last-details window shows as the size.
  std::string SizeKey = "SHOWNSHOESIZE";
};

class TLastSkinFrame : public TSkin, public ILastStepDriver {
  WB_CLASS(TLastSkinFrame, TSkin)
 public:
  explicit TLastSkinFrame(TLastSkinOptions options);
  ~TLastSkinFrame() override;

  // ---- The skin's own parts
  // The progress caption of a bound form's step; empty for others.
  virtual std::string StepCaption(TObject* form) const = 0;
  // Finds the skin's items in the loaded tree (BindItemsByText).
  virtual void BindTreeItems() = 0;

  // ---- The step machine
  bool GoToStep(int32_t index, bool& advanced) { return FEngine.GoToStep(index, advanced); }
  void SetButtonStates(int32_t current, bool pressed) { FEngine.SetButtonStates(current, pressed); }
  int32_t GetCurrentStep() const { return FEngine.CurrentStep; }
  int32_t GetPendingStep() const { return FEngine.PendingStep; }
  TLastStepEngine& Engine() { return FEngine; }
  // The open form of the active document confirmed by its kind; whether its
  // rebuild succeeded. True without a document or an open form.
  virtual bool AcceptActiveForm();
  virtual void CancelActiveForm();
  // The progress label shows the step caption and " (preparing)" while the
  // form's item is opened for editing (rebuilt first when it needs to be).
  void OpenStepForm(TObject* form);
  // The form's item rebuilt under its step caption; its rebuild's result.
  bool RebuildStepFeature(TObject* form);
  // The open step: Source (a file source form) selected, Loaded made its
  // model-loaded callback and the model open dialog preset for Extension
  // ("*.asc") and Filter. With INPUTMODELPATH in the batch file that file
  // is read (Source rebuilt) and the answer is true; otherwise the form is
  // opened for editing (or, without its item, nothing happens).
  bool OpenSourceStep(TObject* source, std::function<void()> loaded, const std::string& extension,
                      const std::string& filter);
  // The "Open model" step of the last editions: OpenSourceStep for VRML
  // files, and with the batch's INPUTMODELPATH Loaded runs once the file is
  // read (true); otherwise the form opens for the user (false).
  bool OpenInputModel(TObject* fileForm, const std::function<void()>& loaded);

  // ---- Tree, batch file and details
  // FileName empty: the model open dialog asks. False with a message for a
  // missing file or one that is no ".qvm" (any letter case).
  bool LoadTree(std::string fileName);
  // The document's tree written to FileName (no question before an
  // overwrite); false when there is no document or the write failed.
  bool SaveTree(const std::string& fileName);
  // Step 1: the open form cancelled, the tree saved to a file that the
  // feature-tree save dialog asks for.
  void SaveTreeWithDialog();
  // The batch file read into Parameters; false with a message when it
  // cannot be read.
  bool ReadParameterFile(const std::string& fileName);
  void ShowLastDetails(const TniLookup& table);
  void SetDisplayDefaults();
  void RepaintGaugePanel();
  // The translation of an English text under the skin's prefix.
  std::string GetText(const std::string& text) const;
  // The step of a process button, found by identity; -1 for any other.
  int32_t ProcessStepOf(const TSkinButton& button) const;
  // The program's arguments (none without a main window).
  const std::vector<std::string>& SkinArguments() const;
  // The keys every last edition registers beside its own: the main
  // window's Help and About and the last-details window's texts.
  void RegisterCommonLastKeys(const std::string& filter);
  // A batch run's language file, once its tree is loaded: with
  // MULTILANGUAGEFILE set and EXTRACTMULTILANGUAGE "YES" in any case, the
  // skin's keys (RegisterLanguageKeys) under "Mordana" and its key prefix
  // and the document windows' keys under "Mordana", the prefix and
  // "Brenmark" are written into the file MULTILANGUAGEFILE; one that cannot
  // be read or written is reported. Nothing otherwise.
  void ExtractBatchLanguageFile();
  // With MULTILANGUAGEFILE: the main window reads that language file and
  // shows it in LANGUAGE (English when empty or no language name).
  void LoadBatchLanguageFile();
  // A value of the batch file, file names as the file's bytes (a name the
  // calling program wrote in UTF-8 names that file).
  std::string BatchPath(const std::string& name) const;
  // The end of a batch job, run by the save form after Yes whatever the
  // save did: when SaveForm's save failed the run stays open with the form's
  // error and the batch file as it was; else the tree is written to TREEPATH
  // (with SaveTree, when given), the batch file rewritten to hold
  // COMPLETED=YES alone (a failure shown, the run kept) and the program
  // ended.
  void FinishBatchJob(TObject* saveForm, bool saveTree);
  void CloseMainWindow();
  // A batch run's save form: OUTPUTMODELPATH as its file, overwritten
  // without asking (the calling program names it), and the Yes and No of
  // its close prompt bound to OnYes and OnNo.
  void BindBatchSaveForm(TObject* saveForm, std::function<void()> onYes, std::function<void()> onNo);
  // The document's view turned to the front and fitted to the whole tree.
  void ZoomAllInFrontView();

  // ---- Toolbars
  // The base toolbars, then the main window's changes of the last editions
  // (the process toolbar in the document's left dock, the general toolbars
  // and menus hidden, the gauge shown).
  void CreateToolbars() override;
  // A disabled 36 x 36 button with its hint and image; process buttons run
  // ProcessButtonClick, view buttons ViewButtonClick.
  TSkinButton& AddToolbarButton(TSkinToolbar& toolbar, const std::string& name, int32_t groupIndex, int32_t imageIndex,
                                const std::string& hint, bool processButton);

  // The view toolbar as a small window of its own ("View") near the main
  // window's top right corner, then the details window beside the process
  // toolbar; called once its buttons are made.
  void FloatViewToolbar();
  // The details window 20 pixels right of the process toolbar and 74 below
  // the document window's top.
  void PlaceDetailsWindow();

  // ---- The two view toggles of the last editions
  // "Show/hide splines" sets the show-splines display flag to its state,
  // "View Last Details" shows or hides the details window; the document is
  // redrawn.
  void ClickViewToggle(TSkinButton& button, TSkinButton* splines, TSkinButton* details);
  // Their hints and the details window in the current language.
  void TranslateViewToggles(TSkinButton* splines, TSkinButton* details);

  // ---- ILastStepDriver
  void ClickStepButton(int32_t index) override;
  bool HasOpenForm() const override;
  std::string OpenFormStepCaption() const override;
  bool AcceptOpenForm() override { return AcceptActiveForm(); }
  void CancelOpenForm() override { CancelActiveForm(); }
  void ShowProgressLabel(const std::string& text) override;
  void DeselectAllItems() override;
  bool StepButtonVisible(int32_t index) const override;
  void ShowStepButton(int32_t index, bool enabled, bool down) override;

  // Step buttons by step index (null until made) and the view toggles.
  std::vector<TSkinButton*> ProcessButtons;
  std::vector<TSkinButton*> ViewButtons;
  bool Started = false;
  // The batch parameter file of a "-i" run; empty otherwise.
  std::string ParameterFileName;
  std::unique_ptr<TniLookup> Parameters;
  std::unique_ptr<ILastDetailsWindow> LastDetailsForm;
  std::string PreparingText = "preparing";
  // Messages the skin showed ("Warning: Incompatible tree file!" ...), for
  // tests.
  std::vector<std::string> Messages;

 protected:
  TAssyForm* Document() const;
  // Every item compared by its exact text with the table; a match binds the
  // item's form (a later item of the same text wins). A name left unbound
  // warns once. Answers whether every name was bound.
  bool BindItemsByText(const std::vector<std::pair<std::string, TObject**>>& table);
  void ShowSkinMessage(const std::string& text);
  // The step count and each step's reach; buttons are made by the skin.
  void InitSteps(const std::vector<int32_t>& stepReach);
  // The picture file of an image index of the skin's button images (30 x 30)
  // and of its 16 x 16 images (0 the window icon, 1 to 6 the view glyphs).
  std::string ButtonImageFolder;
  std::string ButtonImageFile(int32_t index) const;
  std::string SmallImageFile(int32_t index) const;

 private:
  TLastSkinOptions FOptions;
  TLastStepEngine FEngine;
};
