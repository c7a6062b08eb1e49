#include "features/qt/OFeatureBaseFormUnit.h"

#include <QApplication>
#include <QPushButton>

#include "features/OFeatureUnit.h"
#include "features/ejFeatureThreads.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"

TOFeatureBaseForm::TOFeatureBaseForm(TComponent* owner, QWidget* window) : TFeatureEditorForm(owner, window) {}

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

void TOFeatureBaseForm::RebuildFeature() { RebuildThroughInterface(); }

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
    CopySettingsToFeature();
    if (BtnApply->isEnabled()) {
      // The thread's completion closes the form.
      if (StartBackgroundRebuild(2)) return;
      RunLockedProc(this, [this] { RebuildFeature(); });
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
  CopySettingsToFeature();
  if (StartBackgroundRebuild(1)) return;
  RunLockedProc(this, [this] { RebuildFeature(); });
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
