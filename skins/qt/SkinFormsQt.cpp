/*
 * Gives skins access to feature forms through plain TObject pointers: a call finds a control by
 * name or casts the form to a concrete class, then reads or changes it. No form is kept between
 * calls. A form or control of the wrong kind is answered with false, null, an empty value or a
 * fixed number, so callers test the result instead of the class. Form classes not named here join
 * through the table that SetSkinFormAccess fills, and RunFormOperation, FormSelection and
 * SetFormPlacement search it. The preset calls work on a short-lived defaults object that borrows
 * the store's document.
 */
#include "skins/qt/SkinFormsQt.h"

#include <map>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QTabWidget>
#include <QWidget>

#include "editing/qt/OAddMaterialFeatureFormUnit.h"
#include "editing/qt/OCavityFeatureFormUnit.h"
#include "editing/qt/OCloseModelByPlaneCutFeatureFormUnit.h"
#include "editing/qt/ODecimateFeatureFormUnit.h"
#include "editing/qt/OFilletFeatureFormUnit.h"
#include "editing/qt/OLoftFeatureFormUnit.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OSplineCloseFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormControlsQt.h"
#include "features/qt/OFeatureFormUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "features/qt/XMLTreeDefaultsUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/qt/voBasicUtilDrawing.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanner/qt/PSkinScanPrefFeatureFormUnit.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanproc/qt/OImplantCylindersRegistrationFeatureFormUnit.h"
#include "scanproc/qt/ORegisterFeatureBaseFormUnit.h"
#include "tools/qt/qeScanSelectionHandlerComponentA.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// A cross-cast: it succeeds only when the object behind the TObject pointer is also a QWidget. A
// null form gives null, so callers need no test of their own.
QWidget* FormWidget(TObject* form) { return dynamic_cast<QWidget*>(form); }

// The name is looked up again on each call, so no control pointer can go stale here when a form is
// rebuilt.
QObject* Control(TObject* form, const std::string& name) {
  QWidget* widget = FormWidget(form);
  return widget ? FindFormComponent(*widget, name) : nullptr;
}

// Also null when the name belongs to a component that is not a widget; qobject_cast accepts the
// null of a failed lookup.
QWidget* ControlWidget(TObject* form, const std::string& name) { return qobject_cast<QWidget*>(Control(form, name)); }

// A defaults file on the store's document: the file's rules work on a
// document of their own, so the store is lent to one and taken back.
class TLentDefaults {
 public:
  TLentDefaults(const TXMLHandler& store, const std::string& rootName) {
    Defaults.FRootName = rootName;
    Defaults.Document().reset(store.Document());
  }
  TXMLTreeDefaults Defaults;
};

// The map is built on first use, so a form class may register during static initialisation
// whatever the order of the source files. It is sorted by class name, and that, not the order of
// registration, is the order in which the searches ask the entries.
std::map<std::string, TSkinFormAccess>& FormAccess() {
  static std::map<std::string, TSkinFormAccess> access;
  return access;
}

// Indexed by the TPage value in AppliedScanSettingsPages, so the order must follow that
// enumeration. When kPageCount grows, add a name here: a missing one would be a null pointer,
// which cannot be turned into a std::string.
const char* const kPageNames[TPSkinScanPrefFeatureForm::kPageCount] = {"General", "Modes", "IP-adr.", "Dental", "Speed",
                                                                       "Ortho",   "Ftp",   "Pontic",  "Implant"};

}  // namespace

// The whole entry is replaced, not merged: registering a class first with Selection and then with
// only Operation leaves it without Selection.
void SetSkinFormAccess(const std::string& formClass, TSkinFormAccess access) {
  FormAccess()[formClass] = std::move(access);
}

bool TSkinFormsQt::HasControl(TObject* form, const std::string& control) const {
  return Control(form, control) != nullptr;
}

// An empty result can mean a missing control or an empty value; HasControl tells the two apart.
std::string TSkinFormsQt::ControlValue(TObject* form, const std::string& control) const {
  QObject* c = Control(form, control);
  return c ? TreeDefaultsValueText(c) : std::string();
}

// False either when the control is missing or when ApplyTreeDefaultsValue does not take the text
// for this control.
bool TSkinFormsQt::SetControlValue(TObject* form, const std::string& control, const std::string& value) {
  QObject* c = Control(form, control);
  return c && ApplyTreeDefaultsValue(c, value);
}

// A negative index asks for the current item. A combo box with nothing selected reports -1 as its
// current index, which the range test below turns into an empty text. With three items, 0 to 2 are
// valid and 3 gives an empty text.
std::string TSkinFormsQt::ControlItemText(TObject* form, const std::string& control, int32_t index) const {
  auto* combo = qobject_cast<QComboBox*>(Control(form, control));
  if (!combo) return std::string();
  if (index < 0) index = combo->currentIndex();
  return index >= 0 && index < combo->count() ? combo->itemText(index).toStdString() : std::string();
}

// Returns -1 for a control that is neither list nor combo box, so that 0 keeps its meaning of an
// empty one.
int32_t TSkinFormsQt::ControlItemCount(TObject* form, const std::string& control) const {
  QObject* c = Control(form, control);
  if (auto* list = qobject_cast<QListWidget*>(c)) return list->count();
  if (auto* combo = qobject_cast<QComboBox*>(c)) return combo->count();
  return -1;
}

std::string TSkinFormsQt::ControlListText(TObject* form, const std::string& control, int32_t index) const {
  auto* list = qobject_cast<QListWidget*>(Control(form, control));
  // QListWidget::item gives null for a row past the end, so no upper bound is tested here.
  QListWidgetItem* entry = list && index >= 0 ? list->item(index) : nullptr;
  return entry ? entry->text().toStdString() : std::string();
}

bool TSkinFormsQt::SetControlPage(TObject* form, const std::string& control, int32_t page) {
  auto* tabs = qobject_cast<QTabWidget*>(Control(form, control));
  if (!tabs || page < 0 || page >= tabs->count()) return false;
  // A change of page emits the tab widget's currentChanged signal, so slots connected to it run
  // within this call.
  tabs->setCurrentIndex(page);
  return true;
}

// The form's class selects the block and the text selects the method. Cavity, transform,
// difference map and plane cut forms refuse an unknown operation at once, without asking the
// registered callbacks. Loft, file source and close-by-plane forms test the name together with the
// class, so an unknown name goes on to the callbacks.
bool TSkinFormsQt::RunFormOperation(TObject* form, const std::string& operation) {
  if (auto* cavity = dynamic_cast<TOCavityFeatureForm*>(form)) {
    if (operation == "UnlinkAllCavityModels")
      cavity->UnlinkAllCavityModels();
    else if (operation == "UnlinkTopModelTransform")
      cavity->UnlinkTopModelTransform();
    else
      return false;
    return true;
  }
  if (auto* loft = dynamic_cast<TOLoftFeatureForm*>(form); loft && operation == "BtnClearClick") {
    loft->BtnClearClick();
    return true;
  }
  if (auto* transform = dynamic_cast<TOTransformFeatureForm*>(form)) {
    if (operation == "IgnoreRebuildState")
      transform->SetIgnoreRebuildState(true);
    else if (operation == "ClearPlaneCutReference")
      transform->ClearPlaneCutReference();
    else
      return false;
    return true;
  }
  if (auto* map = dynamic_cast<TODiffMapFeatureForm*>(form)) {
    if (operation == "ShowColorScale")
      map->ShowColorScale();
    else if (operation == "HideColorScale")
      map->HideColorScale();
    else
      return false;
    return true;
  }
  if (auto* planeCut = dynamic_cast<TOPlaneCutFeatureForm*>(form)) {
    if (operation == "ClearDummyModel")
      planeCut->ClearDummyModel();
    else if (operation == "ClearSimplifiedDummyModel")
      planeCut->ClearSimplifiedDummyModel();
    else
      return false;
    return true;
  }
  if (auto* source = dynamic_cast<TSFileFeatureForm*>(form); source && operation == "BtnOKClick") {
    source->BtnOKClick();
    return true;
  }
  if (auto* close = dynamic_cast<TOCloseModelByPlaneCutFeatureForm*>(form); close && operation == "UnlinkTransform") {
    close->UnlinkTransform();
    return true;
  }
  // The class name in the table is not compared with the form, so each callback has to check the
  // form itself. The first one that returns true ends the search.
  for (const auto& [formClass, access] : FormAccess())
    if (access.Operation && access.Operation(form, operation)) return true;
  return false;
}

bool TSkinFormsQt::FormFlag(TObject* form, const std::string& flag) const {
  auto* transform = dynamic_cast<TOTransformFeatureForm*>(form);
  return transform && flag == "IgnoreRebuildState" && transform->GetIgnoreRebuildState();
}

// Balls without a selection are left out, so the result can be shorter than BallCount and its
// positions need not match the ball indexes. With three balls and the second one null, the third
// becomes element 1.
std::vector<TFormRay> TSkinFormsQt::PlaneCutRays(TObject* form) const {
  std::vector<TFormRay> rays;
  auto* planeCut = dynamic_cast<TOPlaneCutFeatureForm*>(form);
  if (!planeCut) return rays;
  for (int32_t i = 0; i < planeCut->Operation().BallCount(); ++i)
    if (const TssaClosestSelection* ball = planeCut->Operation().Ball(i))
      rays.push_back({ball->Point, ball->Direction});
  return rays;
}

bool TSkinFormsQt::SetPlaneCutRays(TObject* form, TSysModel& model, const std::vector<TFormRay>& rays) {
  auto* planeCut = dynamic_cast<TOPlaneCutFeatureForm*>(form);
  if (!planeCut) return false;
  // Old balls go first, so the rays replace the set instead of adding to it; an empty list leaves
  // the form without balls and still returns true.
  planeCut->Operation().ClearBalls();
  for (const TFormRay& ray : rays) planeCut->Operation().AddBall(model, ray.Point, ray.Direction);
  return true;
}

// The pointer leads to an object held by the form's operation. It stays the form's property and
// must not be deleted by the caller or used after the form is gone.
TvoSelectionComponentA* TSkinFormsQt::FormSelection(TObject* form) {
  if (auto* fillet = dynamic_cast<TOFilletFeatureForm*>(form)) return &fillet->Operation().Points();
  if (auto* material = dynamic_cast<TOAddMaterialFeatureForm*>(form)) return &material->Operation().Strokes();
  for (const auto& [formClass, access] : FormAccess())
    if (TvoSelectionComponentA* selection = access.Selection ? access.Selection(form) : nullptr) return selection;
  return nullptr;
}

bool TSkinFormsQt::StrokeParameters(TObject* form, std::vector<TAddMaterialPars>& params) const {
  auto* material = dynamic_cast<TOAddMaterialFeatureForm*>(form);
  if (!material) return false;
  // Cleared only once the form is known to fit, so a false return leaves the caller's list as it
  // was. A form without strokes returns true with an empty list.
  params.clear();
  for (int32_t i = 0; i < material->Operation().StrokeCount(); ++i) params.push_back(material->Operation().Params(i));
  return true;
}

bool TSkinFormsQt::SetControlColor(TObject* form, const std::string& control, uint32_t color) {
  auto* list = qobject_cast<QListWidget*>(Control(form, control));
  if (!list) return false;
  // Works on a copy of the palette and changes only the Base role, the background of the entries,
  // so the text and selection colours stay as they were.
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, ColorToQColor(static_cast<TColor>(color)));
  list->setPalette(palette);
  return true;
}

// Only stores the plane in the form's fields; nothing is recalculated or redrawn by this call.
bool TSkinFormsQt::SetFormPlane(TObject* form, const TVector3f& point, const TVector3f& normal) {
  auto* close = dynamic_cast<TOCloseModelByPlaneCutFeatureForm*>(form);
  if (!close) return false;
  close->PlanePoint = point;
  close->PlaneNormal = normal;
  return true;
}

// No form class is built in here: without a registered Placement callback that accepts the form,
// the answer is false.
bool TSkinFormsQt::SetFormPlacement(TObject* form, const TMatrix4x4f& placement) {
  for (const auto& [formClass, access] : FormAccess())
    if (access.Placement && access.Placement(form, placement)) return true;
  return false;
}

bool TSkinFormsQt::SetControlVisible(TObject* form, const std::string& control, bool visible) {
  QWidget* c = ControlWidget(form, control);
  if (!c) return false;
  c->setVisible(visible);
  return true;
}

bool TSkinFormsQt::SetControlCaption(TObject* form, const std::string& control, const std::string& caption) {
  // No control name: the form's own caption.
  if (control.empty())
    if (auto* window = dynamic_cast<QWidget*>(form)) {
      window->setWindowTitle(QString::fromStdString(caption));
      return true;
    }
  // Only labels and buttons are handled. Another control, such as a line edit, gives false even
  // though it was found; its content goes through SetControlValue.
  QObject* c = Control(form, control);
  if (auto* label = qobject_cast<QLabel*>(c)) {
    label->setText(QString::fromStdString(caption));
    return true;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(c)) {
    button->setText(QString::fromStdString(caption));
    return true;
  }
  return false;
}

// The position is relative to the control's parent widget, as in ControlBottom, so the two can be
// combined only for controls with the same parent. A control at y 40 with height 25 has its bottom
// at 65, and 65 as the top of the next one places it directly below.
bool TSkinFormsQt::SetControlTop(TObject* form, const std::string& control, int32_t top) {
  QWidget* c = ControlWidget(form, control);
  if (!c) return false;
  c->move(c->x(), top);
  return true;
}

// This is the first row below the control, one more than QRect::bottom() would give.
int32_t TSkinFormsQt::ControlBottom(TObject* form, const std::string& control) const {
  QWidget* c = ControlWidget(form, control);
  return c ? c->y() + c->height() : -1;
}

bool TSkinFormsQt::SetControlHeight(TObject* form, const std::string& control, int32_t height) {
  QWidget* c = ControlWidget(form, control);
  if (!c) return false;
  // Fixes both the minimum and the maximum height, so a layout cannot stretch or shrink the
  // control afterwards. SetFormHeight uses resize instead, which leaves the form's own size limits
  // unchanged.
  c->setFixedHeight(height);
  return true;
}

void TSkinFormsQt::SetFormHeight(TObject* form, int32_t height) {
  if (QWidget* widget = FormWidget(form)) widget->resize(widget->width(), height);
}

void TSkinFormsQt::ApplyPresets(const TXMLHandler& store, TFeatureTreeItem* firstItem) {
  TLentDefaults lent(store, std::string());
  lent.Defaults.ApplyToTree(firstItem);
}

void TSkinFormsQt::StorePreset(TXMLHandler& store, const std::string& rootName, TObject* form,
                               const std::string& control) {
  QObject* c = Control(form, control);
  IFeatureInterface* feature = GetFeatureInterface(form);
  // Tested before the document is lent, so a missing control or a form without a feature interface
  // leaves the store untouched.
  if (!c || !feature) return;
  TLentDefaults lent(store, rootName);
  lent.Defaults.StoreControlValue(feature, c);
  store.Document().reset(lent.Defaults.Document());
}

// On each false return the feature keeps the form it had, because SetForm is reached only with a
// finished editor.
bool TSkinFormsQt::SetEditorForm(TAssyForm& document, TObject* feature, const std::string& formClass,
                                 const std::string& caption) {
  auto* object = dynamic_cast<TFeature*>(feature);
  if (!object) return false;
  std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(formClass, &document);
  if (!editor) return false;
  // The title is set before SetForm, which receives the unique_ptr itself by reference and may
  // leave it empty. An editor that is not a widget simply gets no title.
  if (QWidget* window = dynamic_cast<QWidget*>(editor.get())) window->setWindowTitle(QString::fromStdString(caption));
  object->SetForm(editor);
  return true;
}

// Blocks in the dialog's own event loop until it closes. A form that is not a dialog counts as
// cancelled.
int32_t TSkinFormsQt::ShowModal(TObject* form) {
  auto* dialog = dynamic_cast<QDialog*>(form);
  return dialog ? dialog->exec() : mrCancel;
}

bool TSkinFormsQt::ScanSettingsApplied(TObject* scanSettings) const {
  auto* settings = dynamic_cast<TPSkinScanPrefFeatureForm*>(scanSettings);
  return settings && settings->GetTreeChanged();
}

void TSkinFormsQt::ApplyScanSettings(TObject* scanSettings) {
  if (auto* settings = dynamic_cast<TPSkinScanPrefFeatureForm*>(scanSettings)) settings->ChangeScanTree();
}

// The names come in page order. An empty list can mean that no page was applied or that the object
// is not the settings dialog.
std::vector<std::string> TSkinFormsQt::AppliedScanSettingsPages(TObject* scanSettings) const {
  std::vector<std::string> pages;
  auto* settings = dynamic_cast<TPSkinScanPrefFeatureForm*>(scanSettings);
  if (!settings) return pages;
  for (int p = 0; p < TPSkinScanPrefFeatureForm::kPageCount; ++p)
    if (settings->PageApplied(static_cast<TPSkinScanPrefFeatureForm::TPage>(p))) pages.push_back(kPageNames[p]);
  return pages;
}

// Goes one way, from the settings dialog to the scan form, with the values the dialog has at the
// time of the call. Both objects must fit, otherwise neither value is set.
void TSkinFormsQt::LinkScanSettings(TObject* scanForm, TObject* scanSettings) {
  auto* scan = dynamic_cast<TSScanFeatureForm*>(scanForm);
  auto* settings = dynamic_cast<TPSkinScanPrefFeatureForm*>(scanSettings);
  if (!scan || !settings) return;
  scan->SetApplicationType(settings->GetApplicationType());
  scan->SetCameraType(settings->GetCameraType());
}

int32_t TSkinFormsQt::ScanState(TObject* scanForm) const {
  auto* scan = dynamic_cast<TSScanFeatureForm*>(scanForm);
  // An object that is not a scan form also reads as 0, so the number alone does not prove that a
  // scan form was given.
  return scan ? scan->GetScanStateProperty() : 0;
}

// The session takes the state as one byte, so only 0 to 255 arrive unchanged: 256 would become 0
// and -1 would become 255.
void TSkinFormsQt::SetScanState(TObject* scanForm, int32_t state) {
  if (auto* scan = dynamic_cast<TSScanFeatureForm*>(scanForm))
    scan->Session().SetScanState(static_cast<uint8_t>(state));
}

int32_t TSkinFormsQt::ScannerType(TObject* scanForm) const {
  auto* scan = dynamic_cast<TSScanFeatureForm*>(scanForm);
  return scan ? scan->Session().GetScannerType() : 0;
}

// The planner is part of the form's session, so the pointer must not be deleted by the caller or
// outlive that session.
TkuMotionPlanningComponentA* TSkinFormsQt::ScanPlanner(TObject* scanForm) {
  auto* scan = dynamic_cast<TSScanFeatureForm*>(scanForm);
  return scan ? &scan->Session().Planner() : nullptr;
}

const TSysModel* TSkinFormsQt::ScanSelection(TObject* scanForm, bool bridge) {
  auto* scan = dynamic_cast<TSScanFeatureForm*>(scanForm);
  if (!scan) return nullptr;
  return bridge ? scan->Session().BridgeSelection() : scan->Session().HighResolutionSelection();
}

TSysModel* TSkinFormsQt::RawPointModel(TObject* scanForm) {
  auto* scan = dynamic_cast<TSScanFeatureForm*>(scanForm);
  if (!scan) return nullptr;
  // Only while the form shows the better points alone does it keep all of
  // them apart.
  TSysModel* cloud = scan->Session().GetPointCloud();
  // When the cloud and the output model are the same object there is no separate set of raw
  // points, and the caller gets null instead of the output under another name.
  return cloud && cloud != scan->Session().GetOutputModel() ? cloud : nullptr;
}

bool TSkinFormsQt::UseScanSelectionHandler(TObject* scanForm, TObject* splineCloseForm) {
  auto* scan = dynamic_cast<TSScanFeatureForm*>(scanForm);
  auto* close = dynamic_cast<TOSplineCloseFeatureForm*>(splineCloseForm);
  // All three are checked before anything is linked, so a scan form that has no handler leaves the
  // spline form with the one it had.
  if (!scan || !close || !scan->qeScanSelectionHandlerComponentA1) return false;
  close->SetSelectionHandler(scan->qeScanSelectionHandlerComponentA1);
  return true;
}

bool TSkinFormsQt::AssignCalibration(TObject* form, TkuCalibrationComponentA* calibration) {
  if (auto* simple = dynamic_cast<TOSimpleOperationFeatureForm*>(form)) {
    simple->SetCalibration(calibration);
    return true;
  }
  return false;
}

// Covers whatever derives from QAbstractSlider, thus scroll bars and dials too, but not spin
// boxes. On false both output values stay unchanged.
bool TSkinFormsQt::ControlRange(TObject* form, const std::string& control, int32_t& minimum, int32_t& maximum) const {
  if (auto* slider = qobject_cast<QAbstractSlider*>(Control(form, control))) {
    minimum = slider->minimum();
    maximum = slider->maximum();
    return true;
  }
  return false;
}

bool TSkinFormsQt::SetReleaseInputCopy(TObject* decimateForm, bool release) {
  auto* decimate = dynamic_cast<TODecimateFeatureForm*>(decimateForm);
  if (!decimate) return false;
  decimate->ReleaseInputCopy = release;
  return true;
}
bool TSkinFormsQt::SetRegistrationEditorHelp(TObject* feature, const std::string& picture, int32_t pictureLeft,
                                             const std::string& lastLine) {
  auto* object = dynamic_cast<TFeature*>(feature);
  // The editor is reached through the feature, so the feature must already have its form, for
  // instance from SetEditorForm; without one the result is false.
  auto* editor = object ? dynamic_cast<TOFeatureRegistrerImpressionForm*>(object->GetForm()) : nullptr;
  if (!editor) return false;
  editor->SetWorkflowHelp(picture, pictureLeft, lastLine);
  return true;
}

// Two kinds of object take the callback: an operation form stores it in OnEditorClosed, a feature
// in FOnEditAccepted. The form is tried first. A new callback replaces the previous one, and an
// empty function removes it.
bool TSkinFormsQt::SetEditorDone(TObject* form, std::function<void()> done) {
  if (auto* operation = dynamic_cast<TOFeatureForm*>(form)) {
    operation->OnEditorClosed = std::move(done);
    return true;
  }
  if (auto* feature = dynamic_cast<TFeature*>(form)) {
    feature->FOnEditAccepted = std::move(done);
    return true;
  }
  return false;
}

// ---- Implant workflow

bool TSkinFormsQt::SetControlCollapsed(TObject* form, const std::string& control, bool collapsed) {
  auto* group = qobject_cast<TvoCustomGroup*>(Control(form, control));
  if (!group) return false;
  group->SetCollapsed(collapsed);
  return true;
}

bool TSkinFormsQt::SetControlDown(TObject* form, const std::string& control, bool down) {
  auto* button = qobject_cast<QAbstractButton*>(Control(form, control));
  // setChecked does nothing on a button that is not checkable, so such a button is reported as
  // false. On a checkable one a change emits toggled but not clicked, so slots connected to
  // clicked do not run.
  if (!button || !button->isCheckable()) return false;
  button->setChecked(down);
  return true;
}

bool TSkinFormsQt::SetControlEnabled(TObject* form, const std::string& control, bool enabled) {
  QWidget* c = ControlWidget(form, control);
  if (!c) return false;
  // A control inside a disabled parent stays disabled in effect until the parent is enabled as
  // well.
  c->setEnabled(enabled);
  return true;
}

bool TSkinFormsQt::SetControlPicture(TObject* form, const std::string& control, const std::string& file, int32_t left) {
  auto* label = qobject_cast<QLabel*>(ControlWidget(form, control));
  if (!label) return false;
  // The label moves before the picture is loaded, so it keeps its new position even if
  // ShowPictureFile returns false. The file name is taken relative to the application's folder.
  label->move(left, label->y());
  return ShowPictureFile(label, GetApplicationDir() + NativePath(file));
}

bool TSkinFormsQt::SetImplantCylinderEditing(TObject* editor, const TImplantCylinderEditing& editing) {
  auto* form = dynamic_cast<TOImplantCylindersRegistrationFeatureForm*>(editor);
  if (!form) return false;
  form->CastModel = editing.Cast;
  form->CylinderModel = editing.Cylinder;
  form->CylinderRadius = editing.Radius;
  form->CylinderOffset = editing.Offset;
  return true;
}

// Each registration is copied, so the caller owns the results and may change or keep them without
// touching the editor's own list. Another kind of editor gives an empty list.
std::vector<std::unique_ptr<TymImplantCylinderRegistration>> TSkinFormsQt::ImplantCylinderRegistrations(
    TObject* editor) const {
  std::vector<std::unique_ptr<TymImplantCylinderRegistration>> copies;
  if (auto* form = dynamic_cast<TOImplantCylindersRegistrationFeatureForm*>(editor))
    for (const auto& r : form->Registrations) copies.push_back(std::make_unique<TymImplantCylinderRegistration>(*r));
  return copies;
}

// The range and the tolerance matter only for showing; hiding ignores them.
bool TSkinFormsQt::ShowImplantColorMap(TObject* editor, bool show, double range, double tolerance) {
  auto* form = dynamic_cast<TOImplantCylindersRegistrationFeatureForm*>(editor);
  if (!form) return false;
  if (show)
    form->ShowColorMap(range, tolerance);
  else
    form->HideColorMap();
  return true;
}
