#pragma once
// The editor base of operation feature objects. A feature whose options ask
// for it is rebuilt on the background thread: the editor, the document and
// the main window are then locked and refuse to close until the rebuild has
// ended; otherwise the rebuild runs at once under the hourglass, the views
// repaint meanwhile and the editor's Cancel stops it at the feature's next
// report of progress, leaving the feature as it was before.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureEditorFormUnit.h"
#include "features/qt/ejStayOnTopForm.h"

class TCancellableGauge;
class TMemoryStream;
class TejFeatureRebuildThread;

class TOFeatureBaseForm : public TFeatureEditorForm {
  Q_OBJECT
 public:
  explicit TOFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  // A rebuild still running is not waited for: its completion finds no
  // editor (the thread is told to drop it).
  ~TOFeatureBaseForm() override;

  void RegisterLanguageKeys(const std::string& filter) override;
  // As OK or Cancel, but a background rebuild runs at once on this thread;
  // the feature keeps its background setting.
  void AcceptForm() override;

  // Ignored while the background rebuild runs.
  void BtnOKClick() override;
  // The edits are dropped: the controls are refilled from the feature.
  void BtnCancelClick() override;
  void BtnApplyClick() override;

  // Through RunCancellableRebuild.
  virtual void RebuildFeature();
  // Runs Work (a rebuild of the feature) so that Cancel can stop it: while
  // it runs, Cancel (shown for the time when the editor hides it) asks the
  // feature to stop, and a stop puts back the feature's settings (as they
  // were before OK or Apply copied the controls, which are then refilled
  // from them), its output model, the document's rebuild states, the
  // succeeded flag and the gauge. Answers false when it was stopped. A
  // rebuild within one runs Work as it is.
  bool RunCancellableRebuild(const std::function<void()>& work);
  bool OperationRunning() const { return FCancelGauge != nullptr; }
  // Whether Cancel stopped the last rebuild.
  bool RebuildCancelled() const { return FRebuildCancelled; }
  // The background rebuild's completion, on the main thread: unlocks, then
  // mode 1 counts a tree change, mode 2 closes the editor. An error is
  // shown unless it is the silent abort.
  virtual void RebuildDone(const std::exception* error, int32_t mode);
  // The document's abort button: asks the background rebuild to stop.
  void AbortRebuildClick(TObject* sender);

  bool RebuildRunning() const { return FRebuildThread != nullptr; }

 protected:
  bool FormCloseQuery() override { return FRebuildThread == nullptr; }
  // What the editor keeps itself beyond the feature's stream block before
  // a rebuild that can be stopped; the answer puts it back after a stop.
  virtual std::function<void()> KeepForCancel() { return {}; }

  TejFeatureRebuildThread* FRebuildThread = nullptr;
  // Whether Apply counts a change of the tree; the inspection editors,
  // which produce no model, leave the counter alone.
  bool FCountTreeChanges = true;
  TCloseQueryEvent FSavedDocCloseQuery;
  TMainWindowCloseQuery FSavedMainCloseQuery;

 private:
  // Starts the background rebuild when the feature asks for one; answers
  // whether it did.
  bool StartBackgroundRebuild(int32_t mode);
  void KeepSettingsBeforeCopy();
  void LockForRebuild();
  void CloseQuery(TObject* sender, bool& canClose);
  // Guards the completion against an editor that has gone.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  class TRebuildSnapshot;
  // The feature's stream block as OK or Apply found it, before they copied
  // the controls into it.
  std::unique_ptr<TMemoryStream> FSettingsBeforeCopy;
  std::unique_ptr<TCancellableGauge> FCancelGauge;
  bool FRebuildCancelled = false;
};
