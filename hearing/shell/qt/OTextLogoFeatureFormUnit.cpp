/*
 * Lets the user pick a point on a shell with the mouse and stamps a text or an STL logo there. A
 * left press picks or grabs the point, moves slide it over the facets, and the release calls
 * Rebuild, which gets the stamp mesh, finds the pick again on a copy of the shell and writes the
 * stamped result to the output. The mesh is cached in FStamp, with FStampIsText telling which kind
 * it is, and edits that alter it must drop it. The placement frames are refreshed only during a
 * drag, so later rebuilds reuse them. A second, smaller panel mirrors the main controls for one
 * edition.
 */
#include "hearing/shell/qt/OTextLogoFeatureFormUnit.h"

#include <GL/gl.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "features/AssyFormUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/ShellFontLookupUnit.h"
#include "hearing/shell/TextLogoStampUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Streams.h"
#include "view/GLOverlayDrawing.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOTextLogoFeatureForm);

namespace {

// In this edition Rebuild's operation returns at once, so nothing is stamped.
constexpr uint8_t kOTextLogoShellEdition = 1;
constexpr uint8_t kOTextLogoKestrelEdition = 15;
// Compared with the zero-based index from TC1, so it must match the place PanelAdvanced takes when
// the constructor adds it. Another tab put before it would need a new value here.
constexpr int32_t kOTextLogoAdvancedTab = 2;
// A squared distance: 0.25 means the mouse ray must pass within 0.5 of the pick to grab it.
constexpr float kOTextLogoGrab2 = 0.25f;
constexpr const char* kOTextLogoFilter = "STL (Binary) (*.stl)|*.stl";

TVector3d TextLogoD(const TVector3f& v) { return {v.X, v.Y, v.Z}; }

// Only the first selection counts as the pick. The result is null while there is none, so callers
// test it before use.
TssaClosestSelection* TextLogoPick(const TvoSelectionComponentA& selection) {
  TssaSelectionPtr* op = selection.Count > 0 ? selection.GetSelection(0) : nullptr;
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

TPBNumEdit* TextLogoNumEdit(QWidget* parent, const char* name, double value) {
  return NewRangeEdit<TPBNumEdit>(parent, name, 0, 1000, value, 2);
}

}  // namespace

TOTextLogoFeatureForm::TOTextLogoFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window), FSelection(std::make_unique<TvoSelectionComponentA>()) {
  setWindowTitle(QStringLiteral("Text/Logo Feature Form"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OTextLogo_Caption"));
  FSelection->Selection = false;
  // DragRay uses the same grid size when it has to create a search cube.
  FSelection->GridSize = 0.25f;
  FSelection->SelectBothVerticesAndFacets = false;

  QWidget* p = PanelSettings;
  auto* settings = new QGridLayout(p);
  RadioBtnText = new QRadioButton(QStringLiteral("Text:"), p);
  RadioBtnText->setObjectName(QStringLiteral("RadioBtnText"));
  RadioBtnText->setChecked(true);
  EditText = new QLineEdit(p);
  EditText->setObjectName(QStringLiteral("EditText"));
  BtnFont = NewButton(p, "BtnFont", "&Font", nullptr);
  settings->addWidget(RadioBtnText, 0, 0);
  settings->addWidget(EditText, 0, 1);
  settings->addWidget(BtnFont, 0, 2);
  RadioBtnLogo = new QRadioButton(QStringLiteral("Logo File:"), p);
  RadioBtnLogo->setObjectName(QStringLiteral("RadioBtnLogo"));
  EditLogo = new QLineEdit(p);
  EditLogo->setObjectName(QStringLiteral("EditLogo"));
  BtnBrowse = NewButton(p, "BtnBrowse", "&Browse", nullptr);
  settings->addWidget(RadioBtnLogo, 1, 0);
  settings->addWidget(EditLogo, 1, 1);
  settings->addWidget(BtnBrowse, 1, 2);
  ChBoxSurfaceNormal = NewCheckBox(p, "ChBoxSurfaceNormal", "Surface Defined Normal", true);
  settings->addWidget(ChBoxSurfaceNormal, 2, 0, 1, 3);
  QWidget* kind = NewStampKindGroup(p, "GroupBoxStamp", RadioBtnTrough, RadioBtnPositiveStamp, RadioBtnNegativeStamp);
  settings->addWidget(kind, 3, 0, 1, 3);
  settings->setRowStretch(4, 1);
  // The two mode buttons are one group; the stamp kinds another.
  auto* modes = new QButtonGroup(this);
  modes->addButton(RadioBtnText);
  modes->addButton(RadioBtnLogo);

  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));
  auto* advanced = new QGridLayout(PanelAdvanced);
  SpinEditSubDivisionText = NewSpinEdit(PanelAdvanced, "SpinEditSubDivisionText", 1, 10, 2);
  AddRow(advanced, "LabelSubDivisionText", "Text Subdivisions:", SpinEditSubDivisionText);
  SpinEditTextDepth = TextLogoNumEdit(PanelAdvanced, "SpinEditTextDepth", 5.0);
  AddRow(advanced, "LabelTextDepth", "Text Depth:", SpinEditTextDepth);
  SpinEditFontLayers = NewSpinEdit(PanelAdvanced, "SpinEditFontLayers", 2, 40, 2);
  AddRow(advanced, "LabelFontLayers", "Text Layers:", SpinEditFontLayers);
  CheckBoxBoundingBox = NewCheckBox(PanelAdvanced, "CheckBoxBoundingBox", "Apply Text Bounding Box", true);
  advanced->addWidget(CheckBoxBoundingBox, advanced->rowCount(), 0, 1, 3);
  PBNumEditTextMaxWidth = TextLogoNumEdit(PanelAdvanced, "PBNumEditTextMaxWidth", 2.0);
  AddRow(advanced, "LabelTextMaxWidth", "Max. Text Width", PBNumEditTextMaxWidth);
  PBNumEditTextMaxHeight = TextLogoNumEdit(PanelAdvanced, "PBNumEditTextMaxHeight", 2.0);
  AddRow(advanced, "LabelTextMaxHeight", "Max. Text Height", PBNumEditTextMaxHeight);
  EditLogoDepth = TextLogoNumEdit(PanelAdvanced, "EditLogoDepth", 0.2);
  AddRow(advanced, "LabelLogoDepth", "Logo Depth:", EditLogoDepth);
  advanced->setRowStretch(advanced->rowCount(), 1);

  KestrelSkinPanel = new QGroupBox(QStringLiteral("ID-Tag"), this);
  KestrelSkinPanel->setObjectName(QStringLiteral("KestrelSkinPanel"));
  // It covers the form's own controls.
  KestrelSkinPanel->setAutoFillBackground(true);
  auto* kestrel = new QGridLayout(KestrelSkinPanel);
  KestrelEditText = new QLineEdit(KestrelSkinPanel);
  KestrelEditText->setObjectName(QStringLiteral("KestrelEditText"));
  AddRow(kestrel, "LabelKestrelText", "Text:", KestrelEditText);
  KestrelEditTextMaxWidth = TextLogoNumEdit(KestrelSkinPanel, "KestrelEditTextMaxWidth", 2.0);
  AddRow(kestrel, "LabelKestrelMaxWidth", "Max. Text Width", KestrelEditTextMaxWidth);
  KestrelEditTextMaxHeight = TextLogoNumEdit(KestrelSkinPanel, "KestrelEditTextMaxHeight", 2.0);
  AddRow(kestrel, "LabelKestrelMaxHeight", "Max. Text Height", KestrelEditTextMaxHeight);
  KestrelRadioBtnTrough = new QRadioButton(QStringLiteral("Trough"), KestrelSkinPanel);
  KestrelRadioBtnTrough->setObjectName(QStringLiteral("KestrelRadioBtnTrough"));
  KestrelRadioBtnTrough->setChecked(true);
  KestrelRadioBtnPositive = new QRadioButton(QStringLiteral("Positive Stamp"), KestrelSkinPanel);
  KestrelRadioBtnPositive->setObjectName(QStringLiteral("KestrelRadioBtnPositive"));
  KestrelRadioBtnNegative = new QRadioButton(QStringLiteral("Negative Stamp"), KestrelSkinPanel);
  KestrelRadioBtnNegative->setObjectName(QStringLiteral("KestrelRadioBtnNegative"));
  for (QRadioButton* r : {KestrelRadioBtnTrough, KestrelRadioBtnPositive, KestrelRadioBtnNegative})
    kestrel->addWidget(r, kestrel->rowCount(), 0, 1, 2);
  BtnKestrelApply = NewButton(KestrelSkinPanel, "BtnKestrelApply", "Apply", nullptr);
  kestrel->addWidget(BtnKestrelApply, kestrel->rowCount(), 1);
  KestrelSkinPanel->hide();

  const auto enableApply = [this] {
    BtnApply->setEnabled(true);
    BtnKestrelApply->setEnabled(true);
  };
  // These values drop the cached mesh and enable Apply, but do not rebuild, which keeps typing
  // from meshing the text at each change.
  for (TValueEdit* e :
       std::initializer_list<TValueEdit*>{SpinEditSubDivisionText, SpinEditTextDepth, SpinEditFontLayers,
                                          PBNumEditTextMaxWidth, PBNumEditTextMaxHeight, EditLogoDepth})
    e->OnChangeValue = [this](TObject*) { ChangeAndDropCache(); };
  connect(EditText, &QLineEdit::textChanged, this, [this] { ChangeAndDropCache(); });
  connect(EditLogo, &QLineEdit::textChanged, this, [this] { ChangeAndDropCache(); });
  // Return is the way to rebuild from the keyboard; the text change before it has already dropped
  // the old mesh.
  connect(EditText, &QLineEdit::returnPressed, this, [this] { Rebuild(); });
  connect(EditLogo, &QLineEdit::returnPressed, this, [this] { Rebuild(); });
  // The clicked signal comes from the user or from click(), not from setChecked, so code can set
  // these buttons without causing a rebuild. The cache is kept: Rebuild itself discards a mesh of
  // the wrong kind, and the stamp kind is applied only when stamping.
  for (QRadioButton* r : {RadioBtnText, RadioBtnLogo, RadioBtnTrough, RadioBtnPositiveStamp, RadioBtnNegativeStamp})
    connect(r, &QRadioButton::clicked, this, [this] {
      if (isVisible()) Rebuild();
    });
  // Neither re-meshes a cached text: they only change how it is laid.
  connect(ChBoxSurfaceNormal, &QCheckBox::clicked, this, enableApply);
  connect(CheckBoxBoundingBox, &QCheckBox::clicked, this, enableApply);
  connect(BtnFont, &QPushButton::clicked, this, [this] { BtnFontClick(); });
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
  connect(TC1, &QTabWidget::currentChanged, this,
          [this](int index) { PanelAdvanced->setVisible(index == kOTextLogoAdvancedTab); });
  // The Kestrel panel's controls mirror the form's.
  connect(KestrelEditText, &QLineEdit::textEdited, this, [this](const QString& t) { EditText->setText(t); });
  KestrelEditTextMaxWidth->OnChangeValue = [this](TObject*) {
    PBNumEditTextMaxWidth->SetValue(KestrelEditTextMaxWidth->GetValue());
    ChangeAndDropCache();
  };
  KestrelEditTextMaxHeight->OnChangeValue = [this](TObject*) {
    PBNumEditTextMaxHeight->SetValue(KestrelEditTextMaxHeight->GetValue());
    ChangeAndDropCache();
  };
  // click() is used instead of setChecked because it also emits clicked on the form's button, and
  // that is what starts the rebuild.
  connect(KestrelRadioBtnTrough, &QRadioButton::clicked, this, [this] { RadioBtnTrough->click(); });
  connect(KestrelRadioBtnPositive, &QRadioButton::clicked, this, [this] { RadioBtnPositiveStamp->click(); });
  connect(KestrelRadioBtnNegative, &QRadioButton::clicked, this, [this] { RadioBtnNegativeStamp->click(); });
  // A disabled button ignores click(), so both Apply buttons must be enabled and disabled
  // together, as the methods below do.
  connect(BtnKestrelApply, &QPushButton::clicked, this, [this] { BtnApply->click(); });

  const TShellFontFace face{FFont.Name, FFont.Bold, FFont.Italic};
  FFontRegistryKey = FindFontRegistryKey(face);
  FFontDirectory = FindFontDirectory(face, /*TrySystemFolder=*/false);
}

TOTextLogoFeatureForm::~TOTextLogoFeatureForm() = default;

void TOTextLogoFeatureForm::ChangeAndDropCache() {
  DropCache();
  BtnApply->setEnabled(true);
  BtnKestrelApply->setEnabled(true);
}

// FStampIsText keeps its old value here; it means something only while FStamp is set.
void TOTextLogoFeatureForm::DropCache() { FStamp.reset(); }

std::string TOTextLogoFeatureForm::GetStampText() const { return IDTagText(EditText->text().toStdString()); }

bool TOTextLogoFeatureForm::HasPick() const { return TextLogoPick(*FSelection) != nullptr; }

// Returns the origin when there is no pick, which cannot be told from a real point there. Check
// HasPick first.
TVector3f TOTextLogoFeatureForm::PickPoint() const {
  const TssaClosestSelection* c = TextLogoPick(*FSelection);
  return c ? c->HitPoint : TVector3f{0, 0, 0};
}

// The first press makes the pick and starts a drag at once. With a pick in place a press never
// makes a new one; it only grabs the existing point, or misses it and leaves FDragging false.
bool TOTextLogoFeatureForm::PickRay(const TVector3f& origin, const TVector3f& direction) {
  // The input model comes first and the output is used only when there is no input. DragRay
  // chooses the same way, so both work on the same surface.
  TSysModel* model = GetInputModel() ? GetInputModel() : GetOutputModel();
  if (!model) return false;
  if (!HasPick()) {
    FSelection->IModel = nullptr;
    FSelection->OModel = model;
    TssaSelectionPtr* op = FSelection->MarkClosest(/*Unselect=*/true, origin, direction, ssaef_Facets);
    TssaClosestSelection* c = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (!c || !c->Found) {
      // A failed pick must not stay in the list, or HasPick would be true and the next press would
      // try to grab it instead of picking again.
      if (op) FSelection->DeleteLast();
      return false;
    }
    FDragging = true;
  } else {
    // Takes from w its part along the ray; what is left is the offset from the ray to the pick.
    // With the origin at zero, direction (0, 0, 2) and pick (0.3, 0.3, 5), d is (0, 0, 1) and off
    // is (0.3, 0.3, 0), squared 0.18, so it grabs. A pick at (0.5, 0.3, 5) gives 0.34 and misses.
    const TVector3f w = VectorSub3f(PickPoint(), origin);
    const TVector3f d = VectorNormalize3f(direction);
    const TVector3f off = VectorSub3f(w, VectorScale3f(d, VectorDot3f(w, d)));
    FDragging = VectorDot3f(off, off) < kOTextLogoGrab2;
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return FDragging;
}

bool TOTextLogoFeatureForm::DragRay(const TVector3f& origin, const TVector3f& direction) {
  TssaClosestSelection* c = TextLogoPick(*FSelection);
  TSysModel* model = GetInputModel() ? GetInputModel() : GetOutputModel();
  if (!FDragging || !c || !model || model->Facets.Count == 0) return false;
  // The cube is created only when the model has none, so the moves of a drag share one.
  if (!model->Facets.GetSearchCube()) model->Facets.CreateSearchCube(nullptr, FSelection->GridSize);
  TSysFacet* facet = nullptr;
  TVector3f hit;
  if (TFacetSearchCubeAbstract* cube = model->Facets.GetSearchCube())
    cube->IntersectLine(origin, direction, 0, 1e6f, facet, hit);
  // The ray is stored along with the hit because Rebuild finds the pick again on its own copy of
  // the shell. When the ray leaves the surface the last good pick stays and the result is false.
  if (facet) {
    c->Point = origin;
    c->Direction = direction;
    c->HitPoint = hit;
    c->HitFacet = facet;
    c->Found = true;
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return facet != nullptr;
}

void TOTextLogoFeatureForm::MouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y) {
  auto* view = dynamic_cast<IAssemblyView*>(FAssemblyForm);
  if (button != mbLeft || !view) return;
  TVector3f origin, direction;
  view->GetMouseRay(x, y, origin, direction);
  PickRay(origin, direction);
}

bool TOTextLogoFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  auto* view = dynamic_cast<IAssemblyView*>(FAssemblyForm);
  // FDragging is needed as well as the button, so a left press that missed the pick does not move
  // it.
  if (!shift.Contains(ssLeft) || !view || !FDragging) return false;
  TVector3f origin, direction;
  view->GetMouseRay(x, y, origin, direction);
  DragRay(origin, direction);
  return false;
}

void TOTextLogoFeatureForm::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {
  if (!FDragging) return;
  // Must run before FDragging is cleared: Rebuild recomputes the placement frames only while the
  // flag is set, and otherwise the stamp would keep the directions of the previous placement.
  Rebuild();
  FDragging = false;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTextLogoFeatureForm::OpenGLDraw(int32_t mode) {
  // Draws the marker only in mode 0 and for exactly one pick; its colour shows whether it is being
  // dragged.
  if (mode != 0 || FSelection->Count != 1) return;
  const TssaClosestSelection* c = TextLogoPick(*FSelection);
  if (!c || !c->Found) return;
  glDisable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  DrawSphere3D(c->HitPoint, TColor(FDragging ? 0x00FFFF : 0xFF0000), 10, 0.5f);
}

void TOTextLogoFeatureForm::BtnFontClick() {
  RadioBtnText->setChecked(true);
  if (!RunShellFontDialog(this, FFont)) return;
  ChangeAndDropCache();
  Rebuild();
}

void TOTextLogoFeatureForm::BtnBrowseClick() {
  RadioBtnLogo->setChecked(true);
  std::string chosen;
  const std::string current = EditLogo->text().toStdString();
  // Cancelling the dialog or choosing the file already named changes nothing, so neither causes a
  // rebuild.
  if (!RunOpenDialog(std::string(), current, kOTextLogoFilter, chosen) || chosen == current) return;
  EditLogo->setText(QString::fromStdString(chosen));
  DropCache();
  Rebuild();
}

// Copies one way, from the form to the panel. setChecked does not emit clicked, so the radio
// buttons cause no rebuild here.
void TOTextLogoFeatureForm::KestrelSync() {
  KestrelEditText->setText(EditText->text());
  KestrelEditTextMaxWidth->SetValue(PBNumEditTextMaxWidth->GetValue());
  KestrelEditTextMaxHeight->SetValue(PBNumEditTextMaxHeight->GetValue());
  KestrelRadioBtnTrough->setChecked(RadioBtnTrough->isChecked());
  KestrelRadioBtnPositive->setChecked(RadioBtnPositiveStamp->isChecked());
  KestrelRadioBtnNegative->setChecked(RadioBtnNegativeStamp->isChecked());
}

void TOTextLogoFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  const bool kestrel = GlobalMordanaProperty().Edition == kOTextLogoKestrelEdition;
  const bool normalUser = GlobalMordanaProperty().UserLevel == 0;
  // The small panel replaces the tabs only when both hold: this edition and user level 0. At any
  // other level the same edition shows the full form.
  if (kestrel && normalUser) {
    TC1->hide();
    // The panel, never laid out while hidden, takes its own size first and
    // the form then takes the panel's.
    KestrelSkinPanel->adjustSize();
    ShowPanel(KestrelSkinPanel);
    BtnKestrelApply->setEnabled(true);
    KestrelSync();
  } else {
    KestrelSkinPanel->hide();
    TC1->show();
  }
  Rebuild();
}

// Both buttons are enabled again because Rebuild disables them while the form is visible.
void TOTextLogoFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  BtnApply->setEnabled(true);
  BtnKestrelApply->setEnabled(true);
}

// Called by Rebuild during a drag with the unit normal of the picked facet. Without a view the
// stored ViewRight and ViewUp stay as they are, and A and B are still worked out from the new
// normal and that ViewUp.
void TOTextLogoFeatureForm::RecomputeFrames(const TSysModel&, const TVector3f& normal) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (view) {
    // Only the directions of the window's axes matter. Window positions
    // count up the screen, as the GL's do.
    TVector3d o, r, u;
    ScreenToWorld({0, 0, 0}, *view, false, o);
    ScreenToWorld({10, 0, 0}, *view, false, r);
    ScreenToWorld({0, 10, 0}, *view, false, u);
    // Subtracting the origin removes the view's position and normalising removes its zoom: if 10
    // pixels span 2 units, (2, 0, 0) becomes (1, 0, 0).
    const TVector3d right = VectorNormalize3d(VectorSub3d(r, o)), up = VectorNormalize3d(VectorSub3d(u, o));
    ViewRight = {float(right.X), float(right.Y), float(right.Z)};
    ViewUp = {float(up.X), float(up.Y), float(up.Z)};
  }
  TVector3d a, b;
  TextLogoSurfaceFrame(TextLogoD(normal), TextLogoD(ViewUp), a, b);
  A = {float(a.X), float(a.Y), float(a.Z)};
  B = {float(b.X), float(b.Y), float(b.Z)};
}

// Fills FStamp only at the very end. Text that cannot be measured or built, or a height that is
// not positive, returns early and leaves the cache empty, so Rebuild stamps nothing and tries
// again next time. Font lookup errors leave as exceptions.
void TOTextLogoFeatureForm::BuildTextCache(const std::string& text) {
  const TShellFontFace face{FFont.Name, FFont.Bold, FFont.Italic};
  // An empty key or folder counts as not yet found: a font installed since
  // is found now.
  if (FFontRegistryKey.empty()) FFontRegistryKey = FindFontRegistryKey(face);
  if (FFontDirectory.empty()) FFontDirectory = FindFontDirectory(face, /*TrySystemFolder=*/false);
  const std::string file = RequireShellFontFile(FFontDirectory, FFontRegistryKey, face);
  TFileStream font(file, TFileMode::fmOpenRead);
  TIDTagGeometrySettings s;
  s.TextDepth = static_cast<double>(SpinEditTextDepth->GetValue());
  s.TextSubdivisions = SpinEditSubDivisionText->GetValue();
  s.TextLayers = SpinEditFontLayers->GetValue();
  // The font size is the height unless the bounding box is on; then the text is measured first and
  // the height comes from that size and the two maximum edits.
  double height = FFont.Size;
  if (CheckBoxBoundingBox->isChecked()) {
    double w = 0, h = 0;
    if (!MeasureShellText(font, text, s.TextDepth, s.TextSubdivisions, w, h)) return;
    height = TextLogoTextHeight(w, h, static_cast<double>(PBNumEditTextMaxWidth->GetValue()),
                                static_cast<double>(PBNumEditTextMaxHeight->GetValue()));
  }
  // Written as a negation so that a NaN height is turned away as well as zero and negative ones.
  if (!(height > 0)) return;
  auto model = std::make_unique<TSysModel>();
  if (!BuildShellTextModel(font, text, height, s, /*BoxCentreOrigin=*/false, *model)) return;
  LastTextHeight = height;
  FStamp = std::move(model);
  FStampIsText = true;
}

void TOTextLogoFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsLevelDependent, "Unable to perform text/logo (%s), try to replace objects", "",
                  true};
  cycle.InputCopyWhenHidden = true;
  // The cycle is captured by reference so that the operation can change the report text before an
  // error reaches it. The cycle is a local of this method and must outlive the call that runs the
  // operation.
  cycle.Operate = [this, &cycle](TSysModel& output, TGauge*) {
    // Returning early, here and further down, leaves the output as the cycle handed it over,
    // without a stamp.
    if (GlobalMordanaProperty().Edition == kOTextLogoShellEdition || !HasPick()) return;
    // Trimming only decides whether there is text at all: a field holding just blanks stamps
    // nothing, while GetStampText reads the field untrimmed.
    const QString trimmed = EditText->text().trimmed();
    if (RadioBtnText->isChecked() && !trimmed.isEmpty()) {
      // A cached logo mesh cannot serve as text, so switching modes discards it; the logo branch
      // does the reverse.
      if (FStamp && !FStampIsText) DropCache();
      if (!FStamp) try {
          BuildTextCache(GetStampText());
        } catch (const EIDTagError& e) {
          // A missing font is reported without the advice to replace objects.
          if (std::string(e.what()) == IDTagFontFileNotFoundText)
            cycle.Report.Text = "Unable to perform text/logo (%s)";
          throw;
        }
    } else if (RadioBtnLogo->isChecked()) {
      if (FStamp && FStampIsText) DropCache();
      const std::string logo = EditLogo->text().toStdString();
      std::error_code ec;
      // The error_code overload reports a bad path as false instead of throwing, so an unreachable
      // logo file simply gives no stamp.
      if (!FStamp && !logo.empty() && std::filesystem::is_regular_file(logo, ec)) {
        auto model = std::make_unique<TSysModel>();
        model->LoadFromFile(logo, nullptr, 0, 100, /*Repair=*/false);
        // A file without facets is not cached, so FStamp stays empty and the next rebuild reads
        // the file again.
        if (model->Facets.Count > 0) {
          FStamp = std::move(model);
          FStampIsText = false;
        }
      }
    } else if (FStamp && !FStampIsText) {
      DropCache();
    }
    // The stamp reads the shell from this copy while it writes the result to output, so the two
    // must be separate models.
    TSysModel shell;
    shell.Assign(output);
    // The pick's facet belongs to this rebuild's copy alone.
    struct TForgetFacet {
      TvoSelectionComponentA& S;
      ~TForgetFacet() {
        S.OModel = nullptr;
        if (TssaClosestSelection* pick = TextLogoPick(S)) pick->HitFacet = nullptr;
      }
    } forget{*FSelection};
    FSelection->IModel = nullptr;
    // The pick is executed again on the copy, because the facet found by the mouse belongs to
    // another model.
    FSelection->OModel = &shell;
    if (FSelection->Execute() == -1) throw EIDTagError("cannont rebuild TvoSelectionComponentA");
    TssaClosestSelection* c = TextLogoPick(*FSelection);
    if (!c || !c->Found || !c->HitFacet) return;
    const TVector3f n = VectorNormalize3f(c->HitFacet->Normal);
    // Frames follow the view only while the user drags. Other rebuilds, such as one with the form
    // hidden, use the stored frames, so turning the view later does not turn the stamp.
    if (isVisible() && FDragging) RecomputeFrames(shell, n);
    // Comes after the frames are updated, so a drag without any text or logo still records its
    // placement for a stamp added later.
    if (!FStamp) return;
    TVector3f p;
    // The stored hit point stands in when no stamp point can be computed from the ray and the
    // facet.
    if (!TextLogoStampPoint(c->Point, c->Direction, *c->HitFacet, p)) p = c->HitPoint;
    const bool surface = ChBoxSurfaceNormal->isChecked();
    // Both modes build the axes alike, from A and B or from the view's right and up. With A (1, 0,
    // 0) and B (0, 1, 0), x is (-1, 0, 0), y is (0, 0, 1) and z is (0, 1, 0). Negating the first
    // vector keeps the set right-handed: x cross y gives z.
    const TVector3d x = surface ? TextLogoD(VectorScale3f(A, -1)) : TextLogoD(VectorScale3f(ViewRight, -1));
    const TVector3d y = surface ? TextLogoD(VectorCross3f(A, B)) : TextLogoD(VectorCross3f(ViewRight, ViewUp));
    const TVector3d z = surface ? TextLogoD(B) : TextLogoD(ViewUp);
    const TIDTagTextKind kind = StampKindOf(RadioBtnPositiveStamp, RadioBtnNegativeStamp);
    // The logo depth is passed for text as well; the text's own depth is already part of its mesh.
    StampTextLogo(shell, *FStamp, TextLogoD(p), x, y, z, kind, static_cast<double>(EditLogoDepth->GetValue()), output);
  };
  RunRebuildCycle(cycle);
  // While the form is visible the result now matches the controls, so there is nothing to apply
  // until the next change. A hidden form keeps the buttons enabled, ready for when it is shown.
  const bool hidden = !isVisible();
  BtnApply->setEnabled(hidden);
  BtnKestrelApply->setEnabled(hidden);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}
