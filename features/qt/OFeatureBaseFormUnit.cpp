#include "features/qt/OFeatureBaseFormUnit.h"

#include <QApplication>
#include <QPushButton>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "features/OutputAndStatesSnapshotUnit.h"
#include "features/ejFeatureThreads.h"
#include "features/qt/OperationCancelUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "view/qt/wyOpenGLWidget.h"

// What a stopped rebuild puts back: the feature's stream block (its
// settings and what it keeps, such as picked points), its output model, the
// rebuild states of the feature and the document's items, the succeeded
// flag, the gauge, and what the editor keeps itself.
class TOFeatureBaseForm::TRebuildSnapshot {
 public:
  TRebuildSnapshot(TFeature& feature, TAssemblyForm* document, TGauge* gauge, std::function<void()> editor,
                   std::unique_ptr<TMemoryStream> settings)
      : FFeature(feature),
        FSettings(std::move(settings)),
        FBefore(dynamic_cast<TAssyForm*>(document), OutputOf(feature), &feature),
        FGauge(gauge),
        FEditor(std::move(editor)) {
    if (!FSettings) {
      FSettings = std::make_unique<TMemoryStream>();
      feature.SaveToStream(*FSettings);
    }
    FSucceeded = feature.GetRebuildSucceeded();
    if (gauge) FProgress = gauge->GetProgress();
  }
  void Restore() {
    FSettings->SetPosition(0);
    FFeature.LoadFromStream(*FSettings);
    FBefore.Restore();
    FFeature.SetRebuildSucceeded(FSucceeded);
    if (FGauge) FGauge->SetProgress(FProgress);
    if (FEditor) FEditor();
  }

 private:
  static TSysModel* OutputOf(TFeature& feature) {
    auto* operation = dynamic_cast<TOFeature*>(&feature);
    return operation ? dynamic_cast<TSysModel*>(operation->GetOutputModel()) : nullptr;
  }

  TFeature& FFeature;
  std::unique_ptr<TMemoryStream> FSettings;
  TOutputAndStatesSnapshot FBefore;
  bool FSucceeded = false;
  TGauge* FGauge;
  int32_t FProgress = 0;
  std::function<void()> FEditor;
};

namespace {

// A rebuild that OK or Apply did not start finds no settings of theirs.
struct TDropKeptSettings {
  std::unique_ptr<TMemoryStream>& Kept;
  ~TDropKeptSettings() { Kept.reset(); }
};

}  // namespace

TOFeatureBaseForm::TOFeatureBaseForm(TComponent* owner, QWidget* window) : TFeatureEditorForm(owner, window) {
  // While a rebuild runs, Cancel stops it instead of closing the editor.
  disconnect(BtnCancel, &QPushButton::clicked, this, nullptr);
  connect(BtnCancel, &QPushButton::clicked, this, [this] {
    if (!FCancelGauge) {
      BtnCancelClick();
      return;
    }
    FCancelGauge->RequestCancel();
    // Features that look between their steps stop there, and report
    // nothing.
    if (TFeature* feature = FeatureObject()) feature->FCancelRequested = true;
  });
}

TOFeatureBaseForm::~TOFeatureBaseForm() {
  *FAlive = false;
  if (!FRebuildThread) return;
  // The close queries must not name a form that is gone.
  if (FAssemblyForm) {
    FAssemblyForm->OnCloseQuery = FSavedDocCloseQuery;
    FAssemblyForm->SetEnabled(/*value=*/true);
  }
  SetMainWindowCloseQuery(FSavedMainCloseQuery);
  QApplication::restoreOverrideCursor();
}

void TOFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TFeatureEditorForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText("Mordana_OFeatureBaseForm_TC1_Settings", "Settings", filter);
}

void TOFeatureBaseForm::RebuildFeature() {
  RunCancellableRebuild([this] { RebuildThroughInterface(); });
}

void TOFeatureBaseForm::KeepSettingsBeforeCopy() {
  FSettingsBeforeCopy.reset();
  TFeature* feature = FeatureObject();
  if (!feature || FCancelGauge || FRebuildThread) return;
  FSettingsBeforeCopy = std::make_unique<TMemoryStream>();
  feature->SaveToStream(*FSettingsBeforeCopy);
}

bool TOFeatureBaseForm::RunCancellableRebuild(const std::function<void()>& work) {
  TFeature* feature = FeatureObject();
  if (FCancelGauge || !feature || FRebuildThread || !TMainThreadDispatcher::Instance().IsMainThread()) {
    work();
    return true;
  }
  FRebuildCancelled = false;
  TGauge* real = feature->GetGauge();
  TRebuildSnapshot before(*feature, FAssemblyForm, real, KeepForCancel(), std::move(FSettingsBeforeCopy));
  FCancelGauge = std::make_unique<TCancellableGauge>(real, BtnCancel);
  feature->FCancelRequested = false;
  feature->FOperationGauge = FCancelGauge.get();
  // An editor whose Cancel is hidden (a workflow closes it) shows it while
  // the rebuild runs, so that the user can stop it.
  const bool cancelHidden = !BtnCancel->isVisibleTo(this);
  if (cancelHidden) BtnCancel->show();
  struct TEnd {
    TFeature* Feature;
    std::unique_ptr<TCancellableGauge>& Gauge;
    QPushButton* Cancel;
    bool Hide;
    ~TEnd() {
      Feature->FOperationGauge = nullptr;
      Gauge.reset();
      if (Hide) Cancel->hide();
    }
  };
  bool cancelled = false;
  {
    TEnd end{feature, FCancelGauge, BtnCancel, cancelHidden};
    {
      // No lock of its own: OK and Apply lock the windows, and a lock
      // suspends the stay-on-top state, which would hide an editor that
      // rebuilds while it is being shown. The gauge's turns pass input to
      // Cancel only.
      const TScenePaintHold hold;
      work();
    }
    cancelled = FCancelGauge->CancelRequested();
  }
  if (!cancelled) return true;
  before.Restore();
  GetSettingsFromFeature();
  feature->FCancelRequested = false;
  FRebuildCancelled = true;
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return false;
}

bool TOFeatureBaseForm::StartBackgroundRebuild(int32_t mode) {
  TFeature* operation = FCountTreeChanges ? dynamic_cast<TOFeature*>(GetFeature()) : FeatureObject();
  if (!operation || !operation->FBackgroundRebuild) return false;
  std::shared_ptr<bool> alive = FAlive;
  FRebuildThread = StartFeatureRebuildThread(operation, mode, [this, alive](const std::exception* error, int32_t m) {
    if (*alive) RebuildDone(error, m);
  });
  LockForRebuild();
  return true;
}

void TOFeatureBaseForm::BtnOKClick() {
  if (FRebuildThread) return;
  if (GetFeature()) {
    KeepSettingsBeforeCopy();
    const TDropKeptSettings drop{FSettingsBeforeCopy};
    CopySettingsToFeature();
    if (BtnApply->isEnabled()) {
      // The thread's completion closes the form.
      if (StartBackgroundRebuild(2)) return;
      FRebuildCancelled = false;
      RunLockedProc(this, BtnCancel, [this] { RebuildFeature(); });
      // A stopped rebuild leaves the editor open.
      if (FRebuildCancelled) return;
    }
  }
  CloseForm();
  CallEditAccepted();
  RedrawClosedDocument();
}

void TOFeatureBaseForm::BtnCancelClick() {
  if (GetFeature()) GetSettingsFromFeature();
  CloseForm();
  RedrawClosedDocument();
}

void TOFeatureBaseForm::BtnApplyClick() {
  if (!GetFeature() || FRebuildThread) return;
  KeepSettingsBeforeCopy();
  const TDropKeptSettings drop{FSettingsBeforeCopy};
  CopySettingsToFeature();
  if (StartBackgroundRebuild(1)) return;
  FRebuildCancelled = false;
  RunLockedProc(this, BtnCancel, [this] { RebuildFeature(); });
  if (FRebuildCancelled) return;
  if (FCountTreeChanges && FAssemblyForm) FAssemblyForm->IncTreeStateCounter();
}

void TOFeatureBaseForm::AcceptForm() {
  if (!BtnApply->isEnabled()) {
    BtnCancelClick();
    return;
  }
  TFeature* feature = FeatureObject();
  if (!feature) {
    BtnOKClick();
    return;
  }
  // The kept value goes back exactly, also when the rebuild raised.
  struct TRestore {
    TFeature* Feature;
    bool Value;
    ~TRestore() { Feature->FBackgroundRebuild = Value; }
  } restore{feature, feature->FBackgroundRebuild};
  feature->SetBackgroundRebuild(/*value=*/false);
  BtnOKClick();
}

void TOFeatureBaseForm::CloseQuery(TObject* /*sender*/, bool& canClose) { canClose = FormCloseQuery(); }

void TOFeatureBaseForm::LockForRebuild() {
  QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  setCursor(Qt::WaitCursor);
  setEnabled(false);
  auto closeQuery = [this](TObject* sender, bool& canClose) { CloseQuery(sender, canClose); };
  if (FAssemblyForm) {
    FAssemblyForm->SetEnabled(/*value=*/false);
    FSavedDocCloseQuery = FAssemblyForm->OnCloseQuery;
    FAssemblyForm->OnCloseQuery = closeQuery;
    TFeature* feature = FeatureObject();
    IAbortButton* abort = FAssemblyForm->GetAbortButton();
    if (feature && abort && feature->FRebuildOptions.Contains(foAbortable))
      abort->SetOnClick([this](TObject* sender) { AbortRebuildClick(sender); });
  }
  FSavedMainCloseQuery = GetMainWindowCloseQuery();
  SetMainWindowCloseQuery(closeQuery);
}

void TOFeatureBaseForm::RebuildDone(const std::exception* error, int32_t mode) {
  FRebuildThread = nullptr;
  setEnabled(true);
  if (FAssemblyForm) {
    FAssemblyForm->OnCloseQuery = FSavedDocCloseQuery;
    FAssemblyForm->SetEnabled(/*value=*/true);
    FAssemblyForm->RebuildFinished();
    if (TGauge* gauge = FAssemblyForm->GetGauge()) gauge->SetVisible(/*value=*/false);
  }
  SetMainWindowCloseQuery(FSavedMainCloseQuery);
  QApplication::restoreOverrideCursor();
  unsetCursor();
  if (!error) {
    if (mode == 1 && FCountTreeChanges && FAssemblyForm) FAssemblyForm->IncTreeStateCounter();
    if (mode == 2) {
      CloseForm();
      CallEditAccepted();
      RedrawClosedDocument();
    }
    return;
  }
  if (!dynamic_cast<const EAbort*>(error)) MessageDlgWide(ExceptionMessage(*error), TMsgDlgType::mtError, mbOK);
}

void TOFeatureBaseForm::AbortRebuildClick(TObject* /*sender*/) {
  if (FAssemblyForm)
    if (IAbortButton* abort = FAssemblyForm->GetAbortButton()) abort->SetEnabled(/*value=*/false);
  if (FRebuildThread) FRebuildThread->Cancel();
}
