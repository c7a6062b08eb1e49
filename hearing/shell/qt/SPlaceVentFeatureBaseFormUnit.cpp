/*
 * Builds the vent path editor's controls in code and turns mouse input over the view into edits of
 * the feature's path. A mouse position becomes a ray through Ray(), the ray is tested against the
 * linked outer model, and the resulting point goes into the spline held by the feature. The path's
 * AllSet flag steers the handlers: while it is false left clicks append points, once it is true
 * they go to the spline's own point handling and the right button opens the point menu. Edits
 * mostly just enable Apply, while Clear rebuilds at once.
 */
#include "hearing/shell/qt/SPlaceVentFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/SPlaceVentFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

constexpr int kPlaceVentTrackMax = 10;
// One slider step is ten units of transparency, so the range 0 to 10 maps to 0 to 100 and fits the
// model's uint8_t level.
constexpr int kPlaceVentTransparencyStep = 10;
constexpr float kPlaceVentRayLength = 1e6f;

// The range is set before the value because Qt clamps a value to the range in force. The starting
// value is set before the constructor connects any signal, so it does not count as a user change.
QDoubleSpinBox* PlaceVentSpin(QWidget* parent, const char* name, double value, double step) {
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setDecimals(2);
  s->setRange(0, 100);
  s->setSingleStep(step);
  s->setValue(value);
  return s;
}

QComboBox* PlaceVentCombo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->addItems(items);
  c->setCurrentIndex(0);
  return c;
}

}  // namespace

TSPlaceVentFeatureBaseForm::TSPlaceVentFeatureBaseForm(TComponent* owner, QWidget* window)
    : TSFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("SPlaceVentFeatureBaseForm"));
  setWindowTitle(QStringLiteral("Place Vent"));
  // A widget can hold one layout, so an existing box layout of the panel is reused and a new one
  // is made when the cast yields null.
  auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout());
  if (!client) client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  TC1 = new QTabWidget(ClientPanel);
  TC1->setObjectName(QStringLiteral("TC1"));
  client->addWidget(TC1);
  PanelSettings = new QWidget(TC1);
  PanelSettings->setObjectName(QStringLiteral("PanelSettings"));
  PanelLinks = new QWidget(TC1);
  PanelLinks->setObjectName(QStringLiteral("PanelLinks"));
  TC1->addTab(PanelSettings, QString::fromLatin1(kSettingsText));
  TC1->addTab(PanelLinks, QString::fromLatin1(kLinksText));

  auto* links = new QVBoxLayout(PanelLinks);
  links->addWidget(NewLabel(PanelLinks, "LabelOuterReference", "Outer Reference Model:"));
  ListBoxFeatureLinks = new QListWidget(PanelLinks);
  ListBoxFeatureLinks->setObjectName(QStringLiteral("ListBoxFeatureLinks"));
  links->addWidget(ListBoxFeatureLinks);

  auto* settings = new QVBoxLayout(PanelSettings);
  GroupCommonVentSettings = NewGroup(PanelSettings, "GroupCommonVentSettings", "Common vent settings", nullptr);
  auto* common = new QGridLayout(GroupCommonVentSettings);
  ComboBoxVentMethod = PlaceVentCombo(GroupCommonVentSettings, "ComboBoxVentMethod", {"Circular", "Contour shape"});
  ComboBoxVentType = PlaceVentCombo(GroupCommonVentSettings, "ComboBoxVentType",
                                    {"Inner vent", "Inner vent (half)", "Outer vent", "Sound bore"});
  SpinEditCommonSurfaceThickness = PlaceVentSpin(GroupCommonVentSettings, "SpinEditCommonSurfaceThickness", 0.5, 0.05);
  SpinEditCommonCylinderThickness =
      PlaceVentSpin(GroupCommonVentSettings, "SpinEditCommonCylinderThickness", 0.5, 0.05);
  ChBoxSolidModel = NewCheckBox(GroupCommonVentSettings, "ChBoxSolidModel", "Solid", false);
  BtnClear = NewButton(GroupCommonVentSettings, "BtnClear", "&Clear", nullptr);
  BtnAutoGenerate = NewButton(GroupCommonVentSettings, "BtnAutoGenerate", "&Auto", nullptr);
  // Puts a label in column 0 and its control in column 1 of the given row. It captures locals by
  // reference, so it must not outlive the constructor.
  const auto row = [&](int r, const char* label, const char* text, QWidget* control) {
    common->addWidget(NewLabel(GroupCommonVentSettings, label, text), r, 0);
    common->addWidget(control, r, 1);
  };
  row(0, "LabelVentMethod", "Method", ComboBoxVentMethod);
  row(1, "LabelVentType", "Type", ComboBoxVentType);
  row(2, "LabelSurfaceThickness", "Thickness (surface)", SpinEditCommonSurfaceThickness);
  row(3, "LabelCylinderThickness", "Thickness (cylinder)", SpinEditCommonCylinderThickness);
  common->addWidget(ChBoxSolidModel, 4, 0, 1, 2);
  common->addWidget(BtnClear, 5, 0);
  common->addWidget(BtnAutoGenerate, 5, 1);
  settings->addWidget(GroupCommonVentSettings);

  GroupCircular = NewGroup(PanelSettings, "GroupCircular", "Circular", nullptr);
  auto* circular = new QGridLayout(GroupCircular);
  SpinEditCircularRadius = PlaceVentSpin(GroupCircular, "SpinEditCircularRadius", 1.0, 0.1);
  circular->addWidget(NewLabel(GroupCircular, "LabelCircularRadius", "Radius"), 0, 0);
  circular->addWidget(SpinEditCircularRadius, 0, 1);
  settings->addWidget(GroupCircular);

  GroupContourShape = NewGroup(PanelSettings, "GroupContourShape", "Contour shape", nullptr);
  auto* contour = new QGridLayout(GroupContourShape);
  Edit2DContourID = new QLineEdit(GroupContourShape);
  Edit2DContourID->setObjectName(QStringLiteral("Edit2DContourID"));
  ChBoxContourRotate = NewCheckBox(GroupContourShape, "ChBoxContourRotate", "Rotate", false);
  ChBoxContourRotate->setEnabled(false);
  contour->addWidget(NewLabel(GroupContourShape, "LabelContourID", "ID"), 0, 0);
  contour->addWidget(Edit2DContourID, 0, 1);
  contour->addWidget(ChBoxContourRotate, 1, 0, 1, 2);
  settings->addWidget(GroupContourShape);
  // Matches the method combo's starting index 0, the circular method. ComboBoxVentMethodChange
  // swaps the two groups from then on, so a different starting index would need a different group
  // hidden here.
  GroupContourShape->hide();

  GroupGeneralGUISettings = NewGroup(PanelSettings, "GroupGeneralGUISettings", "General GUI settings", nullptr);
  auto* gui = new QGridLayout(GroupGeneralGUISettings);
  TBDragParameter = NewTrackBar(GroupGeneralGUISettings, "TBDragParameter", 0, kPlaceVentTrackMax, 1, 5);
  TBTransparency = NewTrackBar(GroupGeneralGUISettings, "TBTransparency", 0, kPlaceVentTrackMax, 1, 5);
  gui->addWidget(NewLabel(GroupGeneralGUISettings, "LabelPointDragging", "Point Dragging"), 0, 0);
  gui->addWidget(TBDragParameter, 0, 1);
  gui->addWidget(NewLabel(GroupGeneralGUISettings, "LabelTransparency", "Transparency"), 1, 0);
  gui->addWidget(TBTransparency, 1, 1);
  settings->addWidget(GroupGeneralGUISettings);
  settings->addStretch(1);
  FitGroups({GroupCommonVentSettings, GroupCircular, GroupContourShape, GroupGeneralGUISettings}, [] {});
  TC1->setCurrentIndex(0);

  // Signals are connected after every control exists and has its starting value, so no handler
  // runs against a half-built form.
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
  // The activated signal comes from a user's choice and not from setCurrentIndex. Code that
  // changes the method has to call ComboBoxVentMethodChange itself to get the matching group
  // shown.
  connect(ComboBoxVentMethod, QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { ComboBoxVentMethodChange(); });
  const auto changed = [this] { SetApplyEnabled(true); };
  connect(ComboBoxVentType, QOverload<int>::of(&QComboBox::activated), this, changed);
  connect(SpinEditCommonSurfaceThickness, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, changed);
  connect(SpinEditCommonCylinderThickness, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, changed);
  connect(Edit2DContourID, &QLineEdit::textEdited, this, changed);
  connect(ChBoxSolidModel, &QCheckBox::clicked, this, changed);
  connect(ChBoxContourRotate, &QCheckBox::clicked, this, changed);
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnAutoGenerate, &QPushButton::clicked, this, [this] { BtnAutoGenerateClick(); });
  connect(TBTransparency, &QSlider::valueChanged, this, [this] { TBTransparencyChange(); });
}

TSPlaceVentFeatureBaseForm::~TSPlaceVentFeatureBaseForm() = default;

// Null when no feature is set or it is of another type; the handlers test for this before touching
// the path.
TSPlaceVentFeature* TSPlaceVentFeatureBaseForm::Feature() const {
  return dynamic_cast<TSPlaceVentFeature*>(GetFeature());
}

// Looks the model up through link 0 on every call instead of caching it, so a changed link takes
// effect at once. Null when the feature, the link or the link's model is absent.
TSysModel* TSPlaceVentFeatureBaseForm::Surface() const {
  TSPlaceVentFeature* f = Feature();
  TPModelFeature* outer = f ? f->GetLink(0) : nullptr;
  return outer ? outer->GetModel() : nullptr;
}

// Success also tells the mouse handlers that the document and the surface exist, which is why they
// use both without testing again.
bool TSPlaceVentFeatureBaseForm::Ray(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  if (!FAssemblyForm || !Surface()) return false;
  FAssemblyForm->ModelPointAt(origin, direction, Surface(), x, y);
  // The unit length is needed by the last-point test: the squared cross product of direction and
  // offset equals the squared distance to the ray only for a direction of length 1.
  direction = VectorNormalize3f(direction);
  return true;
}

void TSPlaceVentFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// ---- Show, hide, language

void TSPlaceVentFeatureBaseForm::FeatureFormShown() {
  TSFeatureBaseForm::FeatureFormShown();
  // Emptied first because the form can be shown repeatedly, and the names would otherwise pile up.
  // Empty link slots add no entry.
  ListBoxFeatureLinks->clear();
  if (TSPlaceVentFeature* f = Feature(); f && FAssemblyForm)
    for (int32_t slot = 0; slot < 2; ++slot)
      if (TPModelFeature* node = f->GetLink(slot)) {
        std::string name;
        FAssemblyForm->GetFeatureName(node, name);
        ListBoxFeatureLinks->addItem(QString::fromStdString(name));
      }
  SetApplyEnabled(true);
}

void TSPlaceVentFeatureBaseForm::FormShow() {
  TSFeatureBaseForm::FormShow();
  FeatureFormShown();
  SetApplyEnabled(true);
  // Made on the first show and dropped by FormHide; the test keeps the existing menu when the form
  // is shown again without a hide between. The callback may hold this because the form owns the
  // menu.
  if (!FPointMenu) {
    FPointMenu = std::make_unique<TivRightClickTSysSplineComponentA>(this);
    FPointMenu->SetOnEdited([this] { PointMenuChanged(); });
  }
}

void TSPlaceVentFeatureBaseForm::FormHide() {
  TSFeatureBaseForm::FormHide();
  // While the form is hidden there is no menu, and UserMouseDown tests the pointer before opening
  // it.
  FPointMenu.reset();
}

void TSPlaceVentFeatureBaseForm::UpdateLanguage() {
  TSFeatureBaseForm::UpdateLanguage();
  // Translations come from the document; without one the tabs keep the built-in texts given in the
  // constructor.
  if (!FAssemblyForm) return;
  TC1->setTabText(0, QString::fromStdString(FAssemblyForm->Text(kSettingsKey, kSettingsText)));
  TC1->setTabText(1, QString::fromStdString(FAssemblyForm->Text(kLinksKey, kLinksText)));
}

void TSPlaceVentFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TSFeatureBaseForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText(kLinksKey, kLinksText, filter);
}

// ---- Controls

void TSPlaceVentFeatureBaseForm::SetApplyEnabled(bool value) { BtnApply->setEnabled(value); }

void TSPlaceVentFeatureBaseForm::TC1Change(int index) {
  PanelSettings->setVisible(index == 0);
  PanelLinks->setVisible(index == 1);
}

void TSPlaceVentFeatureBaseForm::ComboBoxVentMethodChange() {
  const bool circular = ComboBoxVentMethod->currentIndex() == 0;
  GroupCircular->setVisible(circular);
  GroupContourShape->setVisible(!circular);
  SetApplyEnabled(true);
}

// Generates the points in the feature without calling a rebuild here; Apply is enabled for that.
void TSPlaceVentFeatureBaseForm::BtnAutoGenerateClick() {
  if (TSPlaceVentFeature* f = Feature()) f->AutoGeneratePoints();
  SetApplyEnabled(true);
}

void TSPlaceVentFeatureBaseForm::BtnClearClick() {
  TSPlaceVentFeature* f = Feature();
  // An empty path leaves nothing to clear, so the rebuild is skipped and Apply keeps its state.
  if (!f || f->GetPath().PointCount == 0) return;
  f->GetPath().Clear();
  // Reopens the path, so the next left click on the surface places the first point of a new one
  // instead of going to the closed path's point handling.
  f->GetPath().AllSet = false;
  RebuildThroughInterface();
  Redraw();
  // The cleared path has just been rebuilt, so nothing is left for Apply to do.
  SetApplyEnabled(false);
}

// Writes straight to the output model and marks its rendering invalid, with no rebuild and no
// change to Apply. Slider position 7 gives level 70. Without an output model just the redraw
// happens.
void TSPlaceVentFeatureBaseForm::TBTransparencyChange() {
  TSPlaceVentFeature* f = Feature();
  if (TSysModel* output = f ? f->GetOutputModel() : nullptr) {
    output->TransparencyLevel = static_cast<uint8_t>(TBTransparency->value() * kPlaceVentTransparencyStep);
    output->RenderInvalid = 1;
  }
  Redraw();
}

void TSPlaceVentFeatureBaseForm::PointMenuChanged() {
  TSPlaceVentFeature* f = Feature();
  // FMenuPointCount was stored just before the menu opened. With 5 points then and 6 now Apply is
  // enabled; with 5 still, the view is merely redrawn.
  if (f && f->GetPath().PointCount != FMenuPointCount) SetApplyEnabled(true);
  Redraw();
}

void TSPlaceVentFeatureBaseForm::BtnApplyClick() {
  // Apply closes a path still being entered (a single point stays open).
  if (TSPlaceVentFeature* f = Feature(); f && f->GetPath().PointCount > 1 && !f->GetPath().AllSet) f->FinishPath(true);
  // Runs after the path has been closed above, so the base's apply works on the finished path. The
  // button is disabled last, which also overrides any enabling during the apply.
  TSFeatureBaseForm::BtnApplyClick();
  SetApplyEnabled(false);
}

// ---- Mouse

bool TSPlaceVentFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TSPlaceVentFeature* f = Feature();
  TVector3f origin{}, direction{};
  if (!f || !Ray(x, y, origin, direction)) return false;
  TSysSpline& path = f->GetPath();
  // Reset first, so a path without a last point never counts as hovered.
  FOverLastPoint = false;
  if (path.LastPoint) {
    const TVector3f to = VectorSub3f(path.LastPoint->Position(), origin);
    // Compares the squared distance from the last point to the ray, which avoids a square root. A
    // ray passing 0.4 away gives 0.16 and is over the point; one passing 0.5 away gives 0.25 and
    // is not, as the comparison is strict.
    FOverLastPoint = VectorSqrLength3f(VectorCross3f(direction, to)) < kOverLastPointSqrDistance;
  }
  // The hover flag is refreshed on every move, but points are dragged only with the left button
  // held. Plain moves report false.
  if (!shift.Contains(ssLeft)) return false;
  // The spline gets a callback that turns any pixel position into a ray, in addition to the
  // current position. The length update is switched off while dragging; UserMouseUp calls
  // FinishPath for a closed path when the button is released.
  const bool moved = path.MouseMove(
      shift, x, y, Surface(), nullptr,
      [this](int32_t px, int32_t py, TVector3f& o, TVector3f& d) {
        FAssemblyForm->ModelPointAt(o, d, Surface(), px, py);
      },
      /*InvalidateModel=*/true, /*AUpdateLength=*/false);
  Redraw();
  return moved;
}

void TSPlaceVentFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TSPlaceVentFeature* f = Feature();
  TVector3f origin{}, direction{};
  if (!f || !Ray(x, y, origin, direction)) return;
  TSysSpline& path = f->GetPath();
  TSysModel* surface = Surface();
  if (button == mbLeft) {
    // A press on the last point closes the path even when the mouse has
    // not moved since that point was placed.
    if (path.LastPoint)
      FOverLastPoint = VectorSqrLength3f(VectorCross3f(direction, VectorSub3f(path.LastPoint->Position(), origin))) <
                       kOverLastPointSqrDistance;
    // Closing applies to an open path alone: once AllSet is true, a double click or a press on the
    // last point is handled like any other press on the closed path.
    const bool closing = shift.Contains(ssDouble) || FOverLastPoint;
    if (!closing || path.AllSet) {
      if (path.AllSet) {
        // On a closed path the spline decides what the press does, and Apply is enabled when it
        // reports that it handled it.
        if (path.MouseDown(button, shift, origin, direction, surface, nullptr, nullptr, 0)) SetApplyEnabled(true);
      } else {
        // Starts as null so that a ray missing the surface can be recognised: no facet means no
        // point is added and Apply stays as it was.
        TSysFacet* facet = nullptr;
        TVector3f hit{};
        surface->Facets.GetSearchCube()->IntersectLine(origin, direction, 0, kPlaceVentRayLength, facet, hit);
        if (facet) {
          path.AddPoint(hit);
          // False keeps the path open for further points; the closing branch below and the mouse
          // release on a closed path pass true.
          f->FinishPath(false);
          SetApplyEnabled(true);
        }
      }
    } else if (path.PointCount > 1) {
      // Reached by a closing press on an open path with at least two points. With a single point
      // the press neither adds a point nor closes the path.
      f->FinishPath(true);
      SetApplyEnabled(true);
    }
  } else if (button == mbRight && path.AllSet && FPointMenu && FAssemblyForm) {
    // Has to be stored before the popup, since PointMenuChanged compares the count after an edit
    // with this one.
    FMenuPointCount = path.PointCount;
    // View coordinates are converted because the menu is placed on the screen, while the ray
    // passed along still describes the clicked spot on the model.
    const TPoint at = FAssemblyForm->ViewToScreen({x, y});
    FPointMenu->PopupForSpline(at.X, at.Y, origin, direction, &path, surface, /*updateLength=*/true);
  }
  Redraw();
}

void TSPlaceVentFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The flag does not outlast the click; the next move or left press works it out again from the
  // last point.
  FOverLastPoint = false;
  TSPlaceVentFeature* f = Feature();
  if (!f) return;
  TSysSpline& path = f->GetPath();
  path.MouseUp(button, shift, x, y, Surface());
  // Finishes a closed path again after every release, so dragged points are taken in. An open path
  // is left for further clicks.
  if (path.AllSet) f->FinishPath(true);
  Redraw();
}

void RegisterPlaceVentEditor() {
  // Registers a factory under the class name; each call makes a new form with the given document
  // as its owner and hands ownership to the caller.
  RegisterFeatureEditorClass("TSPlaceVentFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TSPlaceVentFeatureBaseForm>(document);
                             });
}

namespace {
// Initialising this constant runs the registration during static initialisation, without an
// explicit call. The comma expression discards the void call and yields true.
const bool kPlaceVentEditorRegistered = (RegisterPlaceVentEditor(), true);
}  // namespace
