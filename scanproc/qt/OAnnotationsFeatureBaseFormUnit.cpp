/*
 * Lets the user place, edit and delete text notes on the feature's output mesh. Each mouse handler
 * turns the mouse position into a ray on that mesh and offers the event to the notes in list order
 * until one takes it. Only a left press that no note takes, and that hits the mesh, asks for text
 * and adds a note. The notes live in the feature's object list, which OpenGLDraw paints directly;
 * OutputShowsAnnotations tells whether the output mesh also contains copies of them, and the first
 * press removes those.
 */
#include "scanproc/qt/OAnnotationsFeatureBaseFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "scanproc/features/OAnnotationsFeatureUnit.h"
#include "scanproc/qt/qeAnnotationFormUnit.h"
#include "view/ibRenderer.h"
#include "view/qt/voGroupControlUnit.h"

TOAnnotationsFeatureBaseForm::TOAnnotationsFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window), FTextDialog(std::make_unique<TqeAnnotationForm>(this)) {
  setWindowTitle(QStringLiteral("Annotations"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  lblClear = NewLabel(GroupSettings, "lblClear", "Clear selections");
  BtnClear = NewButton(GroupSettings, "BtnClear", "C&lear", nullptr);
  grid->addWidget(lblClear, 0, 0);
  grid->addWidget(BtnClear, 0, 1);
  grid->setColumnStretch(0, 1);
  client->addWidget(GroupSettings);
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
}

// Deleting FTextDialog needs the complete TqeAnnotationForm type, which this unit includes.
TOAnnotationsFeatureBaseForm::~TOAnnotationsFeatureBaseForm() = default;

TOAnnotationsFeature* TOAnnotationsFeatureBaseForm::Feature() const {
  return dynamic_cast<TOAnnotationsFeature*>(GetFeature());
}

void TOAnnotationsFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOAnnotationsFeatureBaseForm::GroupSettingsCollapse() {
  // The term height() - BtnOK->y() is the room from the top of the buttons to the form's lower
  // edge. With the group at y 10 and 60 high, a form height of 300 and BtnOK at 260, the new
  // height is 60 + 10 + 40 + 5 = 115.
  resize(width(), GroupSettings->height() + GroupSettings->y() + height() - BtnOK->y() + 5);
}

void TOAnnotationsFeatureBaseForm::FormShow() {
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOFeatureBaseForm::FormShow();
  if (TOAnnotationsFeature* f = Feature()) {
    // Rebuilt first, so that the output shown next is the current one.
    f->Rebuild();
    if (FAssemblyForm && FTreeItem) FAssemblyForm->ShowOutputOf(FTreeItem);
  }
}

void TOAnnotationsFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOAnnotationsFeature* f = Feature();
  // Draws in mode 0 only, and not before the feature has an annotation model.
  if (mode != 0 || !f || !f->GetAnnotationModel() || !FAssemblyForm) return;
  TVector3f viewDirection{0, 0, -1};
  FAssemblyForm->GetViewDirection(viewDirection);
  f->GetObjects()->Draw(viewDirection, 0, f->GetAnnotationModel(), false, FAssemblyForm->GetRenderer());
}

void TOAnnotationsFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOAnnotationsFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output || !FAssemblyForm) return;
  TVector3f origin, direction;
  FAssemblyForm->ModelPointAt(origin, direction, output, x, y);
  if (f->OutputShowsAnnotations) {
    // The editor draws the notes from now on; the clones would show twice.
    if (f->GetInputModel() && f->GetInputModel() != output) output->Assign(*f->GetInputModel());
    f->OutputShowsAnnotations = false;
  }
  TRenderer* renderer = FAssemblyForm->GetRenderer();
  // Existing notes come first, with any button: a press that one of them takes neither reaches the
  // rest nor creates a new note.
  for (TSysObject* o : *f->GetObjects())
    if (auto* a = dynamic_cast<TSysObjectAnnotation*>(o))
      if (a->MouseDown(button, shift, x, y, origin, direction, output, renderer)) return;
  if (button != mbLeft) return;
  TVector3f hit;
  // Checked before the text dialog opens, so a press beside the mesh asks nothing.
  if (!IntersectRayWithModel(*output, origin, direction, hit)) return;
  const std::string text = AskAnnotationText(*FTextDialog);
  // Empty text creates no note.
  if (!text.empty()) {
    auto* note = new TSysObjectAnnotationPoint();
    note->SetText(text);
    note->OnEdit = [this](TObject* sender) { AnnotationEdit(sender); };
    note->OnDelete = [this](TObject* sender) { AnnotationDelete(sender); };
    // The new note gets the same press and ray that hit the mesh, after its handlers are set and
    // before it joins the list.
    note->MouseDown(button, shift, x, y, origin, direction, output, renderer);
    f->GetObjects()->Add(note);
    Redraw();
  }
}

bool TOAnnotationsFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOAnnotationsFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output || !FAssemblyForm) return false;
  TVector3f origin, direction;
  FAssemblyForm->ModelPointAt(origin, direction, output, x, y);
  TRenderer* renderer = FAssemblyForm->GetRenderer();
  // The first note that reacts ends the search and causes the repaint; false tells the caller that
  // no note used the move.
  for (TSysObject* o : *f->GetObjects())
    if (auto* a = dynamic_cast<TSysObjectAnnotation*>(o))
      if (a->MouseMove(shift, x, y, origin, direction, output, renderer)) {
        Redraw();
        return true;
      }
  return false;
}

void TOAnnotationsFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOAnnotationsFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output || !FAssemblyForm) return;
  TVector3f origin, direction;
  FAssemblyForm->ModelPointAt(origin, direction, output, x, y);
  TRenderer* renderer = FAssemblyForm->GetRenderer();
  // The release is offered in the same order as the press and the move, and only a note that takes
  // it causes a repaint.
  for (TSysObject* o : *f->GetObjects())
    if (auto* a = dynamic_cast<TSysObjectAnnotation*>(o))
      if (a->MouseUp(button, shift, x, y, origin, direction, output, renderer)) {
        Redraw();
        return;
      }
}

void TOAnnotationsFeatureBaseForm::AnnotationEdit(TObject* sender) {
  auto* a = dynamic_cast<TSysObjectAnnotation*>(sender);
  // Repaints only when EditAnnotationText returns true.
  if (a && EditAnnotationText(*FTextDialog, *a)) Redraw();
}

void TOAnnotationsFeatureBaseForm::AnnotationDelete(TObject* sender) {
  TOAnnotationsFeature* f = Feature();
  auto* a = dynamic_cast<TSysObject*>(sender);
  // A sender that is no longer in the list is ignored, so a second request for the same note does
  // nothing.
  if (!f || !a || !f->GetObjects()->Contains(a)) return;
  f->GetObjects()->Delete(a);
  // Rebuild follows the removal, so it works on the list without this note; the pointer is not
  // used after Delete.
  f->Rebuild();
  Redraw();
}

void TOAnnotationsFeatureBaseForm::BtnClearClick() {
  if (TOAnnotationsFeature* f = Feature()) f->ClearAnnotations();
  Redraw();
}

// Behaves like its base class but offers neither Cancel nor Apply. BtnOK stays, and
// GroupSettingsCollapse measures from it.
TOAnnotationsFeaturePelvaraBaseForm::TOAnnotationsFeaturePelvaraBaseForm(TComponent* owner, QWidget* window)
    : TOAnnotationsFeatureBaseForm(owner, window) {
  BtnCancel->hide();
  BtnApply->hide();
}

// Each name is the key under which a form class is registered, and its factory builds a new form
// for the given document on each call.
void RegisterAnnotationsFeatureEditors() {
  RegisterFeatureEditorClass("TOAnnotationsFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOAnnotationsFeatureBaseForm>(document);
                             });
  RegisterFeatureEditorClass("TOAnnotationsFeaturePelvaraBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOAnnotationsFeaturePelvaraBaseForm>(document);
                             });
}

namespace {
// Registers both classes during static initialisation; the constant exists only to run the call.
const bool kOAnnotationsFeatureBaseFormRegistered = (RegisterAnnotationsFeatureEditors(), true);
}  // namespace
