/*
 * Registers CAD cylinders on a scanned cast one click at a time and builds the cast with the
 * placed cylinders merged in. Each left click picks a point, runs the inherited registration and
 * stores its point and transform in a list. After each addition or removal the cast is made anew
 * from a copy taken when the form was shown, by cutting away the scanned cylinder and appending
 * the CAD one for each entry. The list box rows follow that list index for index, and the hidden
 * inherited buttons carry state the mouse handling tests.
 */
#include "scanproc/qt/OImplantCylindersRegistrationFeatureFormUnit.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/kuUtilUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// A match point closer to the origin than this counts as not picked.
constexpr float kNoPick = 1e-8f;
// Cast vertices nearer than this to the placed CAD cylinder are the scanned
// cylinder.
constexpr float kCutDistance = 0.5f;
constexpr TColor kSelectedColour = 0xFFFF;

// Shows the wait cursor for the life of a scope, so early returns and exceptions restore it too.
// Qt keeps override cursors on a stack, and a copy would pop one too many, so copying is barred.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

TOImplantCylindersRegistrationFeatureForm::TOImplantCylindersRegistrationFeatureForm(TComponent* owner, QWidget* window)
    : TORegisterFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Implant cylinders"));
  HideSettingGroups();
  TvoGroup* group = NewGroup(ClientPanel, "GroupCylinders", "Registration of Implant Cylinders", nullptr);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(NewLabel(group, "LabelRegisteredCylinders", "Registered cylinders"));
  ListBoxRegisteredCylinders = new QListWidget(group);
  ListBoxRegisteredCylinders->setObjectName(QStringLiteral("ListBoxRegisteredCylinders"));
  ListBoxRegisteredCylinders->setMinimumHeight(90);
  layout->addWidget(ListBoxRegisteredCylinders);
  auto* row = new QHBoxLayout;
  BtnCloseCylinders = NewButton(group, "BtnCloseCylinders", "&Close", nullptr);
  BtnExport = NewButton(group, "BtnExport", "&Export...", nullptr);
  row->addWidget(BtnCloseCylinders);
  row->addWidget(BtnExport);
  row->addStretch(1);
  layout->addLayout(row);
  // The group goes above the inherited controls, provided the panel has a box layout.
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, group);
  // The inherited buttons are driven by the form (their enabled state is
  // what the clicks in the view test) but not offered.
  if (BtnApply) {
    BtnApply->setText(QStringLiteral("&Register"));
    BtnApply->hide();
  }
  BtnReset->setText(QStringLiteral("&Next"));
  BtnReset->hide();
  if (BtnOK) {
    BtnOK->setText(QStringLiteral("&Close"));
    BtnOK->hide();
  }
  if (BtnCancel) BtnCancel->setEnabled(false);
  connect(ListBoxRegisteredCylinders, &QListWidget::itemClicked, this, [this] { ListBoxRegisteredCylindersClick(); });
  connect(BtnCloseCylinders, &QPushButton::clicked, this, [this] { BtnCloseCylindersClick(); });
  connect(BtnExport, &QPushButton::clicked, this, [this] { BtnExportClick(); });
  ColorMap = std::make_unique<TColorMapForm>(window);
  // Comes last because it sets the enabled state of buttons prepared above.
  UpdateButtons();
}

TOImplantCylindersRegistrationFeatureForm::~TOImplantCylindersRegistrationFeatureForm() = default;

void TOImplantCylindersRegistrationFeatureForm::FormShow() {
  TORegisterFeatureBaseForm::FormShow();
  if (CastModel) {
    // Clears bit 0 of the cast's facet flags, the mark MergeCylinder sets; flags of 5 become 4.
    // This has to precede the copy, or old marks would return with each rebuild of the cast.
    CastModel->Facets.AndFlags(~1u);
    FOriginalCast = std::make_unique<TSysModel>();
    FOriginalCast->Assign(*CastModel);
  }
  // Each showing starts with an empty list, ready for a first pick.
  Registrations.clear();
  CanRegister = true;
  ShowSelected = false;
  UpdateButtons();
  FillList();
  GroupSettings->hide();
  TntLabelError->hide();
}

void TOImplantCylindersRegistrationFeatureForm::FormHide() {
  TORegisterFeatureBaseForm::FormHide();
  HideColorMap();
}

// Apply follows CanRegister and OK needs at least one registration. UserMouseDown reads Apply's
// state back, so this must run after each change of either.
void TOImplantCylindersRegistrationFeatureForm::UpdateButtons() {
  if (BtnApply) BtnApply->setEnabled(CanRegister);
  if (BtnOK) BtnOK->setEnabled(!Registrations.empty());
}

// Drops the current pick through the inherited reset and allows the next registration.
void TOImplantCylindersRegistrationFeatureForm::ResetPick() {
  BtnResetClick();
  CanRegister = true;
  UpdateButtons();
}

void TOImplantCylindersRegistrationFeatureForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x,
                                                              int32_t y) {
  // A left press after a finished registration starts the next one by itself: the first click
  // registers and clears CanRegister, the second sets it again and registers in the same press.
  // Other buttons are ignored until then.
  if (button == mbLeft && !CanRegister) ResetPick();
  if (!CanRegister) return;
  TORegisterFeatureBaseForm::UserMouseDown(button, shift, x, y);
  TORegisterFeature* f = Feature();
  // A new pick takes the marker off the cylinder chosen in the list.
  if (f && VectorLength3f(f->DestMatchPoint) > kNoPick) {
    ShowSelected = false;
    if (FAssemblyForm) FAssemblyForm->Redraw();
  }
  if (BtnApply && BtnApply->isEnabled() && button == mbLeft) RegisterCylinder();
}

void TOImplantCylindersRegistrationFeatureForm::RegisterCylinder() {
  TORegisterFeature* f = Feature();
  if (!f) return;
  // Tested before the wait cursor is set, so the message appears with the normal pointer.
  if (VectorLength3f(f->DestMatchPoint) < kNoPick) {
    ShowMessageWide("Please select a point to start registration.");
    return;
  }
  TWaitCursor wait;
  // The inherited apply computes the transform, so LastTransform is read only after it.
  TORegisterFeatureBaseForm::BtnApplyClick();
  auto registration = std::make_unique<TymImplantCylinderRegistration>();
  registration->Point = f->DestMatchPoint;
  registration->Transform = f->LastTransform;
  Registrations.push_back(std::move(registration));
  FillList();
  CanRegister = false;
  ShowSelected = false;
  UpdateButtons();
  // The registration marks cast facets of its own; the cast is made again
  // so that only the merged cylinders are marked.
  RebuildCast();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Starts from the untouched cast each time because a cut cannot be reversed. Removing the second
// of three entries therefore means redoing the first and third, in list order.
void TOImplantCylindersRegistrationFeatureForm::RebuildCast() {
  if (!CastModel || !FOriginalCast) return;
  CastModel->Assign(*FOriginalCast);
  for (const auto& r : Registrations) {
    CutScannedCylinder(*r);
    MergeCylinder(*r);
  }
  CastModel->RenderInvalid = 1;
}

// Finds the cast vertices lying on the placed CAD cylinder and deletes them with their facets. The
// search runs in the CAD model's own space: its search cube is built there, so each cast vertex is
// taken back through the inverse transform. An empty cylinder or a transform without an inverse
// leaves the cast as it is.
void TOImplantCylindersRegistrationFeatureForm::CutScannedCylinder(const TymImplantCylinderRegistration& registration) {
  if (!CastModel || !CylinderModel || CylinderModel->Facets.Count == 0) return;
  const TVector3f centre = PointTransform4x4f(CylinderModel->Vertices.GetCenter(), registration.Transform);
  TMatrix4x4f inverse = registration.Transform;
  if (!MatrixInvert4x4f(inverse)) return;
  // A cheap distance test ahead of the costly closest-point search. With a CylinderRadius of 5,
  // vertices more than 4 from the placed centre are skipped.
  const float reach = static_cast<float>(0.8 * CylinderRadius);
  TFacetSearchCubeAbstract* cad = CylinderModel->Facets.GetSearchCube();
  // Vertices are collected first and deleted later, so the cast's list does not change while it is
  // walked.
  std::vector<TSysVertex*> cut;
  for (TSysVertex* v : CastModel->Vertices) {
    const TVector3f p{v->X, v->Y, v->Z};
    if (VectorDistance3f(p, centre) > reach) continue;
    TSysFacet* facet = nullptr;
    TVector3f nearest{};
    const float d = cad->FindClosest(PointTransform4x4f(p, inverse), facet, nearest, 1e20f);
    // Only the size of the distance matters: -0.3 and 0.3 are both cut, while exactly 0.5 stays.
    if (facet && std::fabs(d) < kCutDistance) cut.push_back(v);
  }
  if (cut.empty()) return;
  // The links tell which facets meet at a vertex, and the deletions below rely on them.
  CastModel->BuildVertexFacetLinks(/*UsePool=*/true);
  // Corners left without facets go afterwards: deleting them on the way
  // could free a vertex still listed.
  for (TSysVertex* v : cut) CastModel->DeleteVertex(v, /*DeleteIsolated=*/false);
  RemoveUnusedVertices(CastModel);
  CastModel->RenderInvalid = 1;
}

void TOImplantCylindersRegistrationFeatureForm::MergeCylinder(const TymImplantCylinderRegistration& registration) {
  if (!CastModel || !CylinderModel) return;
  // A local copy is placed, so CylinderModel stays in its own space for the next cylinder.
  TSysModel cylinder;
  cylinder.Assign(*CylinderModel);
  cylinder.TransformBy(registration.Transform, /*TransformCornerNormals=*/true);
  // Marked before appending, while these are the only facets in the model; afterwards they could
  // not be told from the cast's.
  cylinder.Facets.OrFlags(1u);
  CastModel->AppendModel(cylinder, /*SelectedOnly=*/false);
  CastModel->RecalcNormals(nullptr, true, true);
  CastModel->RenderInvalid = 1;
}

void TOImplantCylindersRegistrationFeatureForm::FillList() {
  ListBoxRegisteredCylinders->clear();
  for (size_t i = 0; i < Registrations.size(); ++i) {
    const TVector3f& p = Registrations[i]->Point;
    // Numbers count from 1 and are not kept: after "Cylinder 2" of three is deleted, the former
    // third is listed as "Cylinder 2".
    ListBoxRegisteredCylinders->addItem(
        QString::fromStdString(Format("Cylinder %d (%.2f, %.2f, %.2f)", {static_cast<int32_t>(i + 1), p.X, p.Y, p.Z})));
  }
}

// Any pick in progress is dropped, and the marker is turned on for OpenGLDraw.
void TOImplantCylindersRegistrationFeatureForm::ListBoxRegisteredCylindersClick() {
  ResetPick();
  ShowSelected = true;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOImplantCylindersRegistrationFeatureForm::DeleteSelected() {
  // Read before FillList clears the list. Qt gives -1 when no row is current, and nothing is
  // deleted then.
  const int row = ListBoxRegisteredCylinders->currentRow();
  if (row < 0 || row >= static_cast<int>(Registrations.size())) return;
  Registrations.erase(Registrations.begin() + row);
  FillList();
  UpdateButtons();
  RebuildCast();
  ResetPick();
}

void TOImplantCylindersRegistrationFeatureForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    // The key is consumed even when no row is chosen, so the inherited handler does not see it.
    DeleteSelected();
    event->accept();
    return;
  }
  TORegisterFeatureBaseForm::keyPressEvent(event);
}

void TOImplantCylindersRegistrationFeatureForm::OpenGLDraw(int32_t mode) {
  TORegisterFeatureBaseForm::OpenGLDraw(mode);
  // The row is tested at each draw because refilling the list loses the current row while
  // ShowSelected may still be set.
  const int row = ListBoxRegisteredCylinders->currentRow();
  if (ShowSelected && row >= 0 && row < static_cast<int>(Registrations.size()))
    DrawSphere3D(Registrations[static_cast<size_t>(row)]->Point, kSelectedColour, 10, 0.5f);
}

void TOImplantCylindersRegistrationFeatureForm::BtnCloseCylindersClick() {
  // Any answer but OK keeps the form open, and so does an empty list after the question.
  if (MessageDlgWide("Are you sure you want to finish cylinder registration?", TMsgDlgType::mtConfirmation, mbOK) !=
      mrOk)
    return;
  if (Registrations.empty()) return;
  hide();
  if (TORegisterFeature* f = Feature(); f && f->FOnEditAccepted) f->FOnEditAccepted();
}

void TOImplantCylindersRegistrationFeatureForm::BtnExportClick() {
  if (!CastModel) return;
  std::string name;
  // The dialog starts where the operator saved last, and the folder saved
  // to here is the one the next save starts in.
  std::string& folder = GlobalBaseProperty().BrowseDirSaveModel;
  // A SaveDialog callback, when set, replaces Qt's file dialog; an empty name from either means
  // nothing is saved.
  if (SaveDialog)
    name = SaveDialog();
  else
    name = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(NativePath(folder)),
                                        QStringLiteral("Stl files (*.stl)"))
               .toStdString();
  if (name.empty()) return;
  CastModel->SaveToSTLFile(name, nullptr);
  // The reference makes this change the global setting itself. Trailing separators are trimmed
  // down to one character at least: "/scans/" becomes "/scans", but "/" stays.
  folder = ExtractFilePath(name);
  while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
}

void TOImplantCylindersRegistrationFeatureForm::ShowColorMap(double range, double tolerance) {
  // Range and tolerance are set before the window is shown, so it opens with the new values.
  ColorMap->Range = static_cast<float>(range);
  ColorMap->Tolerance = static_cast<float>(tolerance);
  ColorMap->show();
}

void TOImplantCylindersRegistrationFeatureForm::HideColorMap() {
  if (ColorMap) ColorMap->hide();
}

void RegisterImplantCylindersEditor() {
  RegisterFeatureEditorClass("TOImplantCylindersRegistrationFeatureForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOImplantCylindersRegistrationFeatureForm>(document);
                             });
}

namespace {
// Runs the registration during static initialisation.
const bool kOImplantCylindersRegistrationFeatureFormRegistered = (RegisterImplantCylindersEditor(), true);
}  // namespace
