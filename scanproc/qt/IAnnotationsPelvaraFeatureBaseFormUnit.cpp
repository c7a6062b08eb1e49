/*
 * Shows one of two groups, and the one that is not hidden decides whether the mouse does anything:
 * the three mouse handlers return early unless Selecting is true. A press is turned into a ray in
 * the working model's coordinates and either starts a label drag, goes to the existing markers, or
 * places a new die where the ray meets the surface. Moves and the release then carry on that
 * action through the feature, which holds the annotations and the current selection. The form
 * keeps no copy of them and fetches the feature anew in each handler.
 */
#include "scanproc/qt/IAnnotationsPelvaraFeatureBaseFormUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

QLabel* InfoPicture(QWidget* parent, const char* name, const char* file) {
  // The group has its layout already, so the picture is a plain label.
  auto* picture = new QLabel(parent);
  picture->setObjectName(QString::fromLatin1(name));
  picture->setAlignment(Qt::AlignCenter);
  // The room a picture is fitted into: without it the picture shrinks to
  // nothing.
  picture->setMinimumSize(160, 120);
  picture->setAttribute(Qt::WA_TranslucentBackground);
  const std::string path = GetApplicationDir() + "Images/Pelvara/" + file;
  // Without the file the label stays blank but still takes up its minimum size.
  if (FileExists(path)) ShowPictureFile(picture, path);
  return picture;
}

}  // namespace

TIAnnotationsPelvaraFeatureBaseForm::TIAnnotationsPelvaraFeatureBaseForm(TComponent* owner, QWidget* window)
    : TIFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Annotation"));
  BtnApply->hide();
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);

  GroupSelectDie = NewGroup(ClientPanel, "GroupSelectDie", "Info", "!Pelvara_IAnnotations_Info");
  auto* select = new QVBoxLayout(GroupSelectDie);
  ImageSelectDie = InfoPicture(GroupSelectDie, "ImageSelectDie", "PelvaraSkin_TeethSelectDieToScan.bmp");
  LabelSelect1 = NewLabel(GroupSelectDie, "LabelSelect1", "Use the mouse to place one point on",
                          "!Pelvara_IAnnotations_SelectStr1");
  LabelSelect2 =
      NewLabel(GroupSelectDie, "LabelSelect2", "each die which should be scanned.", "!Pelvara_IAnnotations_SelectStr2");
  BtnClear = NewButton(GroupSelectDie, "BtnClear", "C&lear", "!Pelvara_IAnnotations_Clear");
  // The casts give the list one element type; with mixed pointer types the loop could not deduce
  // it.
  for (QWidget* w : {static_cast<QWidget*>(ImageSelectDie), static_cast<QWidget*>(LabelSelect1),
                     static_cast<QWidget*>(LabelSelect2), static_cast<QWidget*>(BtnClear)})
    select->addWidget(w);
  client->addWidget(GroupSelectDie);

  GroupInsertDie = NewGroup(ClientPanel, "GroupInsertDie", "Info", "!Pelvara_IAnnotations_Info");
  auto* insert = new QVBoxLayout(GroupInsertDie);
  LabelInsert1 =
      NewLabel(GroupInsertDie, "LabelInsert1", "Please insert the next die.", "!Pelvara_IAnnotations_InsertStr1");
  ImageInsertDie = InfoPicture(GroupInsertDie, "ImageInsertDie", "PelvaraSkin_TeethInsertDie.bmp");
  LabelInsert2 = NewLabel(GroupInsertDie, "LabelInsert2", "", "!Pelvara_IAnnotations_InsertStr2");
  for (QWidget* w : {static_cast<QWidget*>(LabelInsert1), static_cast<QWidget*>(ImageInsertDie),
                     static_cast<QWidget*>(LabelInsert2)})
    insert->addWidget(w);
  client->addWidget(GroupInsertDie);
  client->addStretch(1);

  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  FitGroups({GroupSelectDie, GroupInsertDie}, [this] { GroupInfoCollapse(); });
  // Both groups and BtnClear must exist by now. With no feature set yet, UpdateButtons disables
  // BtnClear, and FormShow calls it again later.
  ShowDieSelection(true);
  UpdateButtons();
}

// Null when no feature is set or it is of another type, so callers test the result.
TIAnnotationsFeature* TIAnnotationsPelvaraFeatureBaseForm::Feature() const {
  return dynamic_cast<TIAnnotationsFeature*>(GetFeature());
}

// isHidden reports the group's own setting, while isVisible would also be false as long as the
// form itself is not on screen.
bool TIAnnotationsPelvaraFeatureBaseForm::Selecting() const { return !GroupSelectDie->isHidden(); }

void TIAnnotationsPelvaraFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TIAnnotationsPelvaraFeatureBaseForm::ShowDieSelection(bool select) {
  GroupSelectDie->setVisible(select);
  GroupInsertDie->setVisible(!select);
}

void TIAnnotationsPelvaraFeatureBaseForm::UpdateButtons() {
  TIAnnotationsFeature* f = Feature();
  BtnClear->setEnabled(f != nullptr && f->Count() > 0);
}

void TIAnnotationsPelvaraFeatureBaseForm::BtnClearClick() {
  if (TIAnnotationsFeature* f = Feature()) f->ClearAnnotations();
  UpdateButtons();
  Redraw();
}

void TIAnnotationsPelvaraFeatureBaseForm::GroupInfoCollapse() {
  const int bottom = GroupInsertDie->mapTo(this, QPoint(0, 0)).y() + GroupInsertDie->height();
  // Fits the form below GroupInsertDie: a group top at 200 and a height of 180 with a 25 pixel
  // button give 200 + 180 + 25 + 10 = 415.
  resize(width(), bottom + BtnOK->height() + 10);
}

void TIAnnotationsPelvaraFeatureBaseForm::FormShow() {
  TIAnnotationsFeature* f = Feature();
  if (FirstShow()) {
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    if (f) f->SetVisible(/*value=*/true);
  }
  TIFeatureBaseForm::FormShow();
  if (f) f->CollectModels();
  UpdateButtons();
}

void TIAnnotationsPelvaraFeatureBaseForm::FormHide() {
  TIFeatureBaseForm::FormHide();
  if (TIAnnotationsFeature* f = Feature()) f->SetVisible(/*value=*/false);
  Redraw();
}

void TIAnnotationsPelvaraFeatureBaseForm::BtnCancelClick() {
  TIFeatureBaseForm::BtnCancelClick();
  // Called last, after the base class has handled the cancel; it may be unset.
  if (OnCancel) OnCancel();
}

void TIAnnotationsPelvaraFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIAnnotationsFeature* f = Feature();
  if (!f || !FAssemblyForm || !Selecting()) return;
  TSysModel* work = f->WorkModel();
  TVector3f origin, direction;
  FAssemblyForm->ModelPointAt(origin, direction, work, x, y);
  // A plain left press, with no other key or button held, is the only one that can add a die.
  // Shift with the left button drags the label of the selected annotation, and other presses go to
  // the markers.
  const bool plainLeft = button == mbLeft && shift == TShiftState{ssLeft};
  bool onMarker = false;
  for (int32_t i = 0; i < f->Count() && !onMarker; ++i) {
    const TniUserControlledPoint& p = *f->GetAnnotation(i)->Point;
    // A marker counts as hit when the ray passes within its radius of the centre: with radius 1.5,
    // a distance of 1.2 hits and 2.0 misses. Points not yet set have no usable position and are
    // skipped.
    onMarker = p.HasBeenSet && PointLineDistance3f(p.Position, origin, direction) <= p.Radius;
  }
  if (!plainLeft || onMarker) {
    if (button == mbLeft && shift.Contains(ssShift)) {
      // The start position is stored so that the first move adds only the distance from here. With
      // nothing selected the press has no effect and is not passed to the markers.
      if (TqeAnnotation* current = f->GetSelectedAnnotation()) {
        current->Dragging = true;
        current->LastMouseX = x;
        current->LastMouseY = y;
      }
    } else if (f->MarkerMouseDown(button, shift, x, y)) {
      Redraw();
    }
    return;
  }
  TVector3f hit;
  // Tested before anything is added, so a press beside the model or on an empty one leaves no
  // annotation behind.
  if (work->Facets.Count == 0 || !IntersectRayWithModel(*work, origin, direction, hit)) return;
  TqeAnnotation* die = f->AddAnnotation();
  f->SelectAnnotation(f->Count() - 1);
  // Count already includes the new annotation, so the third one is labelled "Die 3". The same
  // press and ray then go to its point. BtnClear catches up on the release, in UserMouseUp.
  die->Lines = {"Die " + std::to_string(f->Count())};
  die->Point->DoMouseDown(button, shift, origin, direction, work);
  Redraw();
}

bool TIAnnotationsPelvaraFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TIAnnotationsFeature* f = Feature();
  if (!f || !FAssemblyForm || !Selecting()) return false;
  bool handled = false;
  if (shift.Contains(ssShift) && shift.Contains(ssLeft)) {
    TqeAnnotation* current = f->GetSelectedAnnotation();
    if (current && current->Dragging && (x != current->LastMouseX || y != current->LastMouseY)) {
      current->LabelOffsetX += x - current->LastMouseX;
      // Screen y grows downwards and the label offset upwards, hence the swapped order. A move
      // from (100, 80) to (110, 70) adds 10 to both offsets; storing the new position keeps the
      // next move from adding it again.
      current->LabelOffsetY += current->LastMouseY - y;
      current->LastMouseX = x;
      current->LastMouseY = y;
    }
    // A move with Shift and the left button counts as handled even when no label is being dragged,
    // and the markers do not see it.
    handled = true;
  } else {
    handled = f->MarkerMouseMove(shift, x, y);
  }
  Redraw();
  return handled;
}

void TIAnnotationsPelvaraFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIAnnotationsFeature* f = Feature();
  if (!f || !Selecting()) return;
  // Ends a label drag whichever button is released, before the markers get the event.
  if (TqeAnnotation* current = f->GetSelectedAnnotation()) current->Dragging = false;
  if (f->MarkerMouseUp(button, shift, x, y)) Redraw();
  UpdateButtons();
}

void RegisterAnnotationsPelvaraFeatureEditor() {
  RegisterFeatureEditorClass("TIAnnotationsPelvaraFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TIAnnotationsPelvaraFeatureBaseForm>(document);
                             });
}

namespace {
// The initialiser registers the form class during static initialisation; the comma expression
// supplies a value, as the function returns none.
const bool kIAnnotationsPelvaraFeatureBaseFormRegistered = (RegisterAnnotationsPelvaraFeatureEditor(), true);
}  // namespace
