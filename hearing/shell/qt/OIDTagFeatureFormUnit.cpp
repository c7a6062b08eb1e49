/*
 * Builds an ID tag with text between two points of a shell model. The points are picked with the
 * mouse, or found by two rays cast from a template transformation. Rebuild is the hub: it copies
 * the input, replays the picks on the pick model, lets PlaceTag turn points and settings into a
 * placement, has the text meshed if no mesh is cached, and hands all of it to BuildIDTag. The
 * picks in FSelection and the flags in FDragged run in parallel by index. Handlers that alter the
 * text drop the cached mesh before the next rebuild.
 */
#include "hearing/shell/qt/OIDTagFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "editing/FeatureMatrixUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/ShellFontLookupUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOIDTagFeatureForm);

namespace {

// Both numbers are positions in TC1, where the constructor appends Advanced and then
// Transformation. They hold as long as two tabs stand before these, so a tab added earlier shifts
// them.
constexpr int32_t kOIDTagAdvancedTab = 2;
constexpr int32_t kOIDTagTransformationTab = 3;
// With this edition Rebuild stops before it places or builds anything, and the output stays the
// copy of the input.
constexpr uint8_t kOIDTagShellEdition = 1;
// A squared distance, which spares the square root: the reach is 0.5. A point 0.4 off the line
// gives 0.16 and can be grabbed, one 0.6 off gives 0.36 and cannot.
constexpr float kOIDTagGrabDistance2 = 0.25f;

TVector3d OIDTagDouble(const TVector3f& v) { return {v.X, v.Y, v.Z}; }

// The rotation about the y axis by Degrees.
TVector3f OIDTagRotY(const TVector3f& p, double degrees) {
  // By 90 degrees (1, 0, 0) goes to (0, 0, -1) and (0, 0, 1) goes to (1, 0, 0); y is left alone.
  const double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  return {static_cast<float>(p.X * c + p.Z * s), p.Y, static_cast<float>(-p.X * s + p.Z * c)};
}

// Where the ray from Origin along Direction first meets one of the model's
// facets (in front of the origin), through its facet search cube; false
// when it meets none.
bool OIDTagRayHit(TSysModel& model, float cellSize, const TVector3f& origin, const TVector3f& direction, TVector3f& hit,
                  TSysFacet*& facet) {
  if (model.Facets.Count == 0) return false;
  // The cube is made at the first test and found again by the next ones, so a drag does not build
  // it at each mouse move. The cell size counts only when it is made.
  if (!model.Facets.GetSearchCube()) model.Facets.CreateSearchCube(nullptr, cellSize);
  TFacetSearchCubeAbstract* cube = model.Facets.GetSearchCube();
  facet = nullptr;
  if (cube) cube->IntersectLine(origin, direction, 0, 1e6f, facet, hit);
  return facet != nullptr;
}

// May return null, and an entry that exists may still have found no surface, so callers test both
// the pointer and Found before they use the hit point.
TssaClosestSelection* OIDTagPick(TvoSelectionComponentA& selection, int32_t index) {
  TssaSelectionPtr* op = selection.GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

}  // namespace

// Fills the three caller's pointers through their references. The buttons share the group box as
// parent, which is what makes Qt treat them as exclusive.
QWidget* NewStampKindGroup(QWidget* parent, const char* name, QRadioButton*& trough, QRadioButton*& positive,
                           QRadioButton*& negative) {
  auto* group = new QGroupBox(parent);
  group->setObjectName(QString::fromLatin1(name));
  auto* rows = new QVBoxLayout(group);
  const std::pair<QRadioButton**, const char*> buttons[] = {
      {&trough, "Trough"}, {&positive, "Positive Stamp"}, {&negative, "Negative Stamp"}};
  const char* names[] = {"RadioBtnTrough", "RadioBtnPositiveStamp", "RadioBtnNegativeStamp"};
  for (size_t i = 0; i < 3; ++i) {
    *buttons[i].first = new QRadioButton(QString::fromLatin1(buttons[i].second), group);
    (*buttons[i].first)->setObjectName(QString::fromLatin1(names[i]));
    rows->addWidget(*buttons[i].first);
  }
  trough->setChecked(true);
  return group;
}

// Trough is the fallback, so it also stands for a state in which no button is checked.
TIDTagTextKind StampKindOf(const QRadioButton* positive, const QRadioButton* negative) {
  if (positive->isChecked()) return TIDTagTextKind::PositiveStamp;
  if (negative->isChecked()) return TIDTagTextKind::NegativeStamp;
  return TIDTagTextKind::Trough;
}

// The font is written to only after the dialog was accepted; on false it is unchanged.
bool RunShellFontDialog(QWidget* parent, TIDTagFont& font) {
  QFont start(QString::fromStdString(font.Name), std::max(1, font.Size));
  start.setBold(font.Bold);
  start.setItalic(font.Italic);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, parent, QStringLiteral("Font"), QFontDialog::ScalableFonts);
  if (!ok) return false;
  font.Name = chosen.family().toStdString();
  font.Bold = chosen.bold();
  font.Italic = chosen.italic();
  font.Underline = chosen.underline();
  font.StrikeOut = chosen.strikeOut();
  // pointSize() is -1 for a font whose size was set in pixels, so the size is held at 1 or more.
  font.Size = std::max(1, chosen.pointSize());
  // Negative in the Windows manner, where a negative height means the height of the characters.
  // Size 12 at 96 pixels per inch gives -16; size 10 gives 13.33, rounded to -13.
  font.Height = -static_cast<int32_t>(std::lround(font.Size * font.PixelsPerInch / 72.0));
  return true;
}

TOIDTagFeatureForm::TOIDTagFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FSelection(std::make_unique<TvoSelectionComponentA>()),
      FPickModel(std::make_unique<TSysModel>()) {
  setWindowTitle(QStringLiteral("ID Tag"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OIDTag_Caption"));
  FSelection->Selection = false;
  FSelection->GridSize = 0.25f;
  FSelection->SelectBothVerticesAndFacets = false;
  FSelection->IModel = nullptr;
  // The selection keeps a plain pointer to the pick model. That is why the model is refilled with
  // Assign later on and the object itself is not replaced.
  FSelection->OModel = FPickModel.get();

  QWidget* p = PanelSettings;
  auto* settings = new QGridLayout(p);
  EditText = new QLineEdit(p);
  EditText->setObjectName(QStringLiteral("EditText"));
  BtnFont = NewButton(p, "BtnFont", "&Font", nullptr);
  AddRow(settings, "LabelText", "ID", EditText, BtnFont);
  QWidget* kind = NewStampKindGroup(p, "GroupBoxKind", RadioBtnTrough, RadioBtnPositiveStamp, RadioBtnNegativeStamp);
  settings->addWidget(kind, settings->rowCount(), 0, 1, 3);
  ChBoxSurfaceNormal = NewCheckBox(p, "ChBoxSurfaceNormal", "Surface Defined Normal", false);
  settings->addWidget(ChBoxSurfaceNormal, settings->rowCount(), 0, 1, 3);
  ChBoxSwapDirection = NewCheckBox(p, "ChBoxSwapDirection", "Swap Direction", false);
  settings->addWidget(ChBoxSwapDirection, settings->rowCount(), 0, 1, 3);
  BtnClear = NewButton(p, "BtnClear", "Clear", nullptr);
  BtnClear->setEnabled(false);
  settings->addWidget(BtnClear, settings->rowCount(), 2);
  settings->setRowStretch(settings->rowCount(), 1);

  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));
  auto* advanced = new QGridLayout(PanelAdvanced);
  PBSSExtraLength = NewRangeEdit<TPBSuperSpin>(PanelAdvanced, "PBSSExtraLength", 0, 100, 0.2, 2, 0.05);
  AddRow(advanced, "LabelExtraLength", "Extra Length", PBSSExtraLength);
  PBSSThickness = NewRangeEdit<TPBSuperSpin>(PanelAdvanced, "PBSSThickness", 0, 100, 0.4, 2, 0.05);
  AddRow(advanced, "LabelThickness", "Thickness", PBSSThickness);
  PBSSStickHeight = NewRangeEdit<TPBSuperSpin>(PanelAdvanced, "PBSSStickHeight", 0, 100, 0.25, 2, 0.05);
  AddRow(advanced, "LabelStickHeight", "Stick Height", PBSSStickHeight);
  PBSSPlateHeight = NewRangeEdit<TPBSuperSpin>(PanelAdvanced, "PBSSPlateHeight", 0, 100, 2.0, 2, 0.05);
  AddRow(advanced, "LabelPlateHeight", "Plate Height", PBSSPlateHeight);
  PBSSTransitionLength = NewRangeEdit<TPBSuperSpin>(PanelAdvanced, "PBSSTransitionLength", 0, 100, 0.5, 2, 0.05);
  AddRow(advanced, "LabelTransitionLength", "Transition  Length", PBSSTransitionLength);
  SpinEditSubDivisionText = NewSpinEdit(PanelAdvanced, "SpinEditSubDivisionText", 1, 10, 2);
  AddRow(advanced, "LabelSubDivisionText", "Text Subdivisions:", SpinEditSubDivisionText);
  SpinEditTextDepth = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "SpinEditTextDepth", 0, 100, 0.5, 2);
  AddRow(advanced, "LabelTextDepth", "Text Depth:", SpinEditTextDepth);
  SpinEditFontLayers = NewSpinEdit(PanelAdvanced, "SpinEditFontLayers", 2, 40, 2);
  AddRow(advanced, "LabelFontLayers", "Text Layers", SpinEditFontLayers);
  Edit_FontFilePath = new QLineEdit(PanelAdvanced);
  Edit_FontFilePath->setObjectName(QStringLiteral("Edit_FontFilePath"));
  BtnOpenFontFile = NewButton(PanelAdvanced, "BtnOpenFontFile", "Save", nullptr);
  AddRow(advanced, "LabelFontFilePath", "Font Directory:", Edit_FontFilePath, BtnOpenFontFile);
  advanced->setRowStretch(advanced->rowCount(), 1);

  PanelTransformation = new QWidget(TC1);
  PanelTransformation->setObjectName(QStringLiteral("PanelTransformation"));
  TC1->addTab(PanelTransformation, QStringLiteral("Transformation"));
  auto* transformation = new QGridLayout(PanelTransformation);
  ChBoxTransformation = NewCheckBox(PanelTransformation, "ChBoxTransformation", "Automatic placement", false);
  transformation->addWidget(ChBoxTransformation, 0, 0, 1, 3);
  ListBoxTransformationReference = NewLinkListBox(PanelTransformation, "ListBoxTransformationReference", 24);
  ListBoxTransformationReference->setEnabled(false);
  AddRow(transformation, "LabelTransformationReference", "Template transformatoin:", ListBoxTransformationReference);
  PBSSRotation = NewRangeEdit<TPBSuperSpin>(PanelTransformation, "PBSSRotation", -360, 360, 0, 2, 1);
  PBSSRotation->setEnabled(false);
  AddRow(transformation, "LabelRotation", "Rotation", PBSSRotation);
  PBSSOffset = NewRangeEdit<TPBSuperSpin>(PanelTransformation, "PBSSOffset", -100, 100, 0, 2, 0.05);
  PBSSOffset->setEnabled(false);
  AddRow(transformation, "LabelOffset", "Offset", PBSSOffset);
  ListBoxLockingReference = NewLinkListBox(PanelTransformation, "ListBoxLockingReference", 24);
  ListBoxLockingReference->setEnabled(false);
  AddRow(transformation, "LabelLockingReference", "Locking device:", ListBoxLockingReference);
  transformation->setRowStretch(transformation->rowCount(), 1);

  // Two grades of change: enableApply leaves the work to the next rebuild, while changeText also
  // throws away the text mesh, which that rebuild would otherwise take from the cache.
  const auto enableApply = [this] { BtnApply->setEnabled(true); };
  const auto changeText = [this] {
    BtnApply->setEnabled(true);
    DropTextCache();
  };
  for (TPBSuperSpin* e :
       {PBSSExtraLength, PBSSThickness, PBSSStickHeight, PBSSTransitionLength, PBSSRotation, PBSSOffset})
    e->OnChangeValue = [enableApply](TObject*) { enableApply(); };
  PBSSPlateHeight->OnChangeValue = [changeText](TObject*) { changeText(); };
  SpinEditSubDivisionText->OnChangeValue = [changeText](TObject*) { changeText(); };
  SpinEditTextDepth->OnChangeValue = [changeText](TObject*) { changeText(); };
  SpinEditFontLayers->OnChangeValue = [changeText](TObject*) { changeText(); };
  // textEdited comes from typing and not from setText, so filling the field from a record neither
  // enables Apply nor drops the text mesh.
  connect(EditText, &QLineEdit::textEdited, this, changeText);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{RadioBtnTrough, RadioBtnPositiveStamp,
                                                                    RadioBtnNegativeStamp, ChBoxSurfaceNormal})
    connect(b, &QAbstractButton::clicked, this, [this] {
      BtnApply->setEnabled(true);
      if (isVisible()) Rebuild();
    });
  connect(ChBoxSwapDirection, &QCheckBox::clicked, this, enableApply);
  connect(ChBoxTransformation, &QCheckBox::clicked, this, [this] { FieldChangeAndRebuild(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnFont, &QPushButton::clicked, this, [this] { BtnFontClick(); });
  connect(BtnOpenFontFile, &QPushButton::clicked, this, [this] { BtnOpenFontFileClick(); });
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) {
    PanelAdvanced->setVisible(index == kOIDTagAdvancedTab);
    PanelTransformation->setVisible(index == kOIDTagTransformationTab);
  });

  const TShellFontFace face{FFont.Name, FFont.Bold, FFont.Italic};
  // Either lookup may come back empty. That is no error here, as BuildTextModel searches again
  // when it needs the font.
  FFontRegistryKey = FindFontRegistryKey(face);
  FFontDirectory = FindFontDirectory(face, /*TrySystemFolder=*/true);
  Edit_FontFilePath->setText(QString::fromStdString(FFontDirectory));
}

TOIDTagFeatureForm::~TOIDTagFeatureForm() = default;

// Null when there is no live link, and callers rely on that: Rebuild then goes without a device
// and FormShow empties the list.
TFeatureTreeItem* TOIDTagFeatureForm::LockingItem() const { return LiveLinkItem(FAssemblyForm, FLocking); }

TFeatureTreeItem* TOIDTagFeatureForm::TemplateItem() const { return LiveLinkItem(FAssemblyForm, FTemplate); }

std::string TOIDTagFeatureForm::GetTagText() const { return IDTagText(EditText->text().toStdString()); }

// Reads the controls anew at each call, so nothing has to be kept in step when a field changes.
TIDTagGeometrySettings TOIDTagFeatureForm::Settings() const {
  TIDTagGeometrySettings s;
  s.ExtraLength = static_cast<double>(PBSSExtraLength->GetValue());
  s.Thickness = static_cast<double>(PBSSThickness->GetValue());
  s.StickHeight = static_cast<double>(PBSSStickHeight->GetValue());
  s.PlateHeight = static_cast<double>(PBSSPlateHeight->GetValue());
  s.TransitionLength = static_cast<double>(PBSSTransitionLength->GetValue());
  s.TextSubdivisions = SpinEditSubDivisionText->GetValue();
  s.TextDepth = static_cast<double>(SpinEditTextDepth->GetValue());
  s.TextLayers = SpinEditFontLayers->GetValue();
  s.Kind = StampKindOf(RadioBtnPositiveStamp, RadioBtnNegativeStamp);
  s.SwapDirection = ChBoxSwapDirection->isChecked();
  return s;
}

// An empty FTextModel is the sign for Rebuild to mesh the text again; nothing is built here.
void TOIDTagFeatureForm::DropTextCache() { FTextModel.reset(); }

// Counts the stored entries, including those that found no surface. PickPoints leaves those out,
// so it can return fewer points than this number.
int32_t TOIDTagFeatureForm::PickCount() const { return FSelection->Count; }

// The points come in the order of the entries, which makes the first one P1 and the second one P2
// in PlaceTag.
std::vector<TVector3f> TOIDTagFeatureForm::PickPoints() const {
  std::vector<TVector3f> points;
  for (int32_t i = 0; i < FSelection->Count; ++i)
    if (TssaClosestSelection* c = OIDTagPick(*FSelection, i); c && c->Found) points.push_back(c->HitPoint);
  return points;
}

// The flags can be fewer than the picks, for instance after a selection was loaded from a record,
// so an index past their end counts as not dragged.
bool TOIDTagFeatureForm::IsDragged(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < FDragged.size() && FDragged[static_cast<size_t>(index)];
}

// A replay on a changed shell can leave an entry without a hit. PickRay then accepts one more
// pick, and of the entries found, lost, new the lost one goes, which brings the count back to two.
// One removal per call is enough, as a pick adds one entry. The flag at the same index goes with
// it.
void TOIDTagFeatureForm::TrimPicks() {
  if (FSelection->Count < 3) return;
  for (int32_t i = 0; i < FSelection->Count; ++i)
    if (TssaClosestSelection* c = OIDTagPick(*FSelection, i); !c || !c->Found) {
      FSelection->Delete(i);
      if (static_cast<size_t>(i) < FDragged.size()) FDragged.erase(FDragged.begin() + i);
      return;
    }
}

// Returns true when a point was added or grabbed. While fewer than two points have a hit, a click
// adds one; after that it can only take hold of an existing one, and a new start needs Clear.
bool TOIDTagFeatureForm::PickRay(const TVector3f& origin, const TVector3f& direction, const TVector3f& viewDirection) {
  if (ChBoxTransformation->isChecked()) return false;
  // Before the first rebuild the pick model is still empty.
  if (FPickModel->Facets.Count == 0)
    if (TSysModel* source = GetInputModel() ? GetInputModel() : GetOutputModel()) FPickModel->Assign(*source);
  // Brings the flags level with the entries before one is added, so that the push_back below lands
  // at the new entry's index and the grab can index without a check.
  FDragged.resize(static_cast<size_t>(FSelection->Count), false);
  if (PickPoints().size() < 2) {
    FSelection->IModel = nullptr;
    FSelection->OModel = FPickModel.get();
    TssaSelectionPtr* op = FSelection->StoreClosest(origin, direction);
    TssaClosestSelection* c = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (!c || !c->Found) {
      // A miss can still have stored an entry, which has to go again or it would count as a pick.
      if (op) FSelection->DeleteLast();
      return false;
    }
    // The normal is turned round so that it runs into the surface, as the viewing ray does: a
    // facet facing up with (0, 0, 1) is kept as (0, 0, -1). PlaceTag can then use either vector as
    // the up direction. Both belong to the last pick and replace those of the one before.
    if (c->HitFacet) SurfaceNormal = VectorScale3f(c->HitFacet->Normal, -1);
    ViewDirection = direction;
    FDragged.push_back(false);
    BtnClear->setEnabled(true);
    TrimPicks();
    BtnApply->setEnabled(true);
    if (FAssemblyForm) FAssemblyForm->Redraw();
    return true;
  }
  // Two points: grab the one nearest to the click's line.
  const TVector3f along = VectorNormalize3f(viewDirection);
  int32_t nearest = -1;
  float best = kOIDTagGrabDistance2;
  for (int32_t i = 0; i < FSelection->Count; ++i) {
    TssaClosestSelection* c = OIDTagPick(*FSelection, i);
    if (!c || !c->Found) continue;
    const TVector3f w = VectorSub3f(c->HitPoint, origin);
    // What is left of w after its part along the view is the sideways distance. With the origin
    // (0, 0, 10), the view (0, 0, -1) and a point (0.3, 0, 2), w is (0.3, 0, -8), the part along
    // is (0, 0, -8) and off is (0.3, 0, 0), so d2 is 0.09.
    const TVector3f off = VectorSub3f(w, VectorScale3f(along, VectorDot3f(w, along)));
    const float d2 = VectorDot3f(off, off);
    // Being strict, the comparison keeps the earlier entry when two are equally near.
    if (d2 < best) {
      best = d2;
      nearest = i;
    }
  }
  if (nearest < 0) return false;
  FDragged[static_cast<size_t>(nearest)] = true;
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

// Moves the first flagged point to where the ray meets the pick model. If the ray misses, the
// point stays at its last hit, and the result is still true because a drag is under way.
bool TOIDTagFeatureForm::DragRay(const TVector3f& origin, const TVector3f& direction) {
  for (int32_t i = 0; i < FSelection->Count; ++i) {
    if (!IsDragged(i)) continue;
    TssaClosestSelection* c = OIDTagPick(*FSelection, i);
    TVector3f hit;
    TSysFacet* facet = nullptr;
    if (c && OIDTagRayHit(*FPickModel, FSelection->GridSize, origin, direction, hit, facet)) {
      // The ray is replaced along with its hit, so the entry reads like one freshly picked there.
      // HitFacet points into the pick model.
      c->Point = origin;
      c->Direction = direction;
      c->HitPoint = hit;
      c->HitFacet = facet;
      c->Found = true;
      SurfaceNormal = VectorScale3f(facet->Normal, -1);
      ViewDirection = direction;
    }
    if (FAssemblyForm) FAssemblyForm->Redraw();
    return true;
  }
  return false;
}

// The text height is worked out from the measures between the two points, so a mesh made before
// the drag may no longer fit.
void TOIDTagFeatureForm::EndDrag() {
  std::fill(FDragged.begin(), FDragged.end(), false);
  BtnApply->setEnabled(true);
  DropTextCache();
}

void TOIDTagFeatureForm::MouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y) {
  auto* view3D = dynamic_cast<IAssemblyView*>(FAssemblyForm);
  // A null FAssemblyForm makes the cast null too, so this test also covers the call through it
  // below.
  if (button != mbLeft || !view3D || ChBoxTransformation->isChecked()) return;
  TVector3f origin, direction, view{0, 0, 1};
  view3D->GetMouseRay(x, y, origin, direction);
  FAssemblyForm->GetViewDirection(view);
  PickRay(origin, direction, view);
}

bool TOIDTagFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  auto* view3D = dynamic_cast<IAssemblyView*>(FAssemblyForm);
  if (!shift.Contains(ssLeft) || !view3D) return false;
  TVector3f origin, direction;
  view3D->GetMouseRay(x, y, origin, direction);
  DragRay(origin, direction);
  return false;
}

// MouseDown and the drag just move points; the tag itself follows here, when the left button is
// released. The flags are cleared for any button.
void TOIDTagFeatureForm::MouseUp(TMouseButton button, TShiftState, int32_t, int32_t) {
  EndDrag();
  if (button == mbLeft) Rebuild();
}

void TOIDTagFeatureForm::OpenGLDraw(int32_t mode) {
  // With automatic placement the picks play no part, so their spheres are not drawn.
  if (mode != 0 || ChBoxTransformation->isChecked()) return;
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  for (int32_t i = 0; i < FSelection->Count; ++i)
    if (TssaClosestSelection* c = OIDTagPick(*FSelection, i); c && c->Found)
      DrawSphere3D(c->HitPoint, TColor(IsDragged(i) ? 0x00FFFF : 0xFF0000), 10, 0.5f);
}

// With no points left PlaceTag fails, so the rebuild gives back the shell without a tag.
void TOIDTagFeatureForm::BtnClearClick() {
  FSelection->ClearSelections();
  FDragged.clear();
  BtnClear->setEnabled(false);
  DropTextCache();
  Rebuild();
}

void TOIDTagFeatureForm::SetTagFont(const TIDTagFont& font) {
  FFont = font;
  // The edit field takes over family, bold and italic but keeps its own size, so a large tag font
  // does not swell the form.
  QFont shown = EditText->font();
  shown.setFamily(QString::fromStdString(font.Name));
  shown.setBold(font.Bold);
  shown.setItalic(font.Italic);
  EditText->setFont(shown);
  DropTextCache();
}

void TOIDTagFeatureForm::BtnFontClick() {
  // Works on a copy: a cancelled dialog or a face without a file leaves the present font in place.
  TIDTagFont font = FFont;
  if (!RunShellFontDialog(this, font)) return;
  // Only faces with a TrueType file can be meshed.
  std::string file;
  if (!GetFontFilePath(FFontDirectory, FindFontRegistryKey({font.Name, font.Bold, font.Italic}),
                       {font.Name, font.Bold, font.Italic}, file)) {
    ShowMessageWide("\"" + font.Name + "\" has no TrueType font file.");
    return;
  }
  SetTagFont(font);
  BtnApply->setEnabled(true);
  Rebuild();
}

void TOIDTagFeatureForm::BtnOpenFontFileClick() {
  const std::string folder = Edit_FontFilePath->text().toStdString();
  if (!WriteFontKey(folder)) {
    ShowMessageWide("The font directory cannot be stored.");
    return;
  }
  // The folder is looked up again after it was stored, not taken from the edit field. No rebuild
  // follows; the text is meshed from the new folder at the next one.
  FFontDirectory = FindFontDirectory({FFont.Name, FFont.Bold, FFont.Italic}, /*TrySystemFolder=*/true);
  DropTextCache();
}

void TOIDTagFeatureForm::FieldChangeAndRebuild() {
  BtnApply->setEnabled(true);
  const bool on = ChBoxTransformation->isChecked();
  ListBoxTransformationReference->setEnabled(on);
  PBSSRotation->setEnabled(on);
  PBSSOffset->setEnabled(on);
  if (isVisible()) Rebuild();
}

// The item's kind picks the slot: a model becomes the locking device, a transformation the
// template, and other kinds are ignored without enabling Apply. Each slot holds one link, so its
// list is emptied before the new name goes in.
void TOIDTagFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  if (kind == afPModel) {
    SetFormLink(FLocking, item, FTreeItem);
    ListBoxLockingReference->clear();
    ListBoxLockingReference->addItem(QString::fromStdString(item->GetText()));
  } else if (kind == afOTransform) {
    SetFormLink(FTemplate, item, FTreeItem);
    ListBoxTransformationReference->clear();
    ListBoxTransformationReference->addItem(QString::fromStdString(item->GetText()));
  } else {
    return;
  }
  BtnApply->setEnabled(true);
  if (isVisible()) Rebuild();
}

void TOIDTagFeatureForm::ClearLockingDevice() {
  DropFormLink(FAssemblyForm, FLocking, FTreeItem);
  ListBoxLockingReference->clear();
  BtnApply->setEnabled(true);
}

void TOIDTagFeatureForm::ResolveParkedLinks(const TTreeFileReadContext& context) {
  const int32_t locking = ParkedLocking, templ = ParkedTemplate;
  // Both numbers are cleared before the links are made, so a second call finds nothing to do.
  // Which slot a reference ends up in is decided by the item's kind in AddFeatureLink.
  ParkedLocking = ParkedTemplate = 0;
  for (const int32_t reference : {templ, locking})
    if (reference > 0) AddFeatureLink(context.ItemAt(reference));
}

void TOIDTagFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  SetTagFont(FFont);
  // The lists hold plain names, which would outlive an item deleted while the form was hidden.
  if (!TemplateItem()) ListBoxTransformationReference->clear();
  if (!LockingItem()) ListBoxLockingReference->clear();
  Rebuild();
}

void TOIDTagFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  BtnApply->setEnabled(true);
  DropTextCache();
}

// Finds the two end points and the frame, and returns false when no tag can be built. Without a
// template that has a matrix the picks are used, even if automatic placement is ticked. The device
// is the caller's own copy and is moved in place.
bool TOIDTagFeatureForm::PlaceTag(TSysModel& shell, const TLockingDeviceExtents& lock, TIDTagPlacement& placement,
                                  std::unique_ptr<TSysModel>& device) {
  TFeatureTreeItem* templ = TemplateItem();
  auto* matrixFeature = templ ? dynamic_cast<IFeatureMatrix*>(templ->GetData()) : nullptr;
  const TIDTagGeometrySettings s = Settings();
  if (ChBoxTransformation->isChecked() && matrixFeature) {
    TMatrix4x4f t{};
    matrixFeature->GetMatrix(t);
    const double rotation = static_cast<double>(PBSSRotation->GetValue());
    const float offset = static_cast<float>(PBSSOffset->GetValue());
    const TVector3f m{static_cast<float>(lock.Anchor.X), static_cast<float>(lock.Anchor.Y),
                      static_cast<float>(lock.Anchor.Z)};
    // The anchor is lifted by the offset along y and carried over by the template; b is taken one
    // unit further along x, turned by the rotation. For an anchor at the origin, an identity
    // matrix, offset 2 and rotation 90, a is (0, 2, 0), b is (0, 2, -1) and d is (0, 0, -1).
    const TVector3f a = PointTransform4x4f({m.X, offset + m.Y, m.Z}, t);
    const TVector3f b = PointTransform4x4f(OIDTagRotY({m.X + 1, offset + m.Y, m.Z}, rotation), t);
    const TVector3f d = VectorSub3f(b, a);
    if (!isVisible()) FSelection->UpdateGridSize();
    std::vector<TVector3f> hits;
    // One ray each way from a finds the shell on both sides. Each trial entry is removed at once,
    // so the user's picks stay as they were, and both rays must hit.
    for (const TVector3f& dir : {d, VectorScale3f(d, -1)}) {
      TssaSelectionPtr* op = FSelection->StoreClosest(a, dir);
      if (TssaClosestSelection* c = op ? op->DataAs<TssaClosestSelection>() : nullptr; c && c->Found)
        hits.push_back(c->HitPoint);
      if (op) FSelection->DeleteLast();
    }
    if (hits.size() != 2) return false;
    placement.P1 = OIDTagDouble(hits[0]);
    placement.P2 = OIDTagDouble(hits[1]);
    // Same construction as d, one step along minus z: in the example above n is (-1, 0, 0), square
    // to d.
    const TVector3f n = VectorSub3f(PointTransform4x4f(OIDTagRotY({m.X, offset + m.Y, m.Z - 1}, rotation), t), a);
    placement.Frame = IDTagFrameFromN(placement.P1, placement.P2, OIDTagDouble(n));
    if (device) {
      // The lift comes first, while y is still the template's own axis; after the matrix it would
      // go along the model's axis. Pc is the anchor taken through the same two steps: an anchor at
      // the origin with offset 2 and an identity matrix ends at (0, 3, 0).
      device->TransformBy(MakeTranslationMatrix(0, offset + 1, 0), true);
      device->TransformBy(t, true);
      placement.Pc = OIDTagDouble(PointTransform4x4f({m.X, offset + m.Y + 1, m.Z}, t));
      placement.DevicePlaced = true;
    }
  } else {
    const std::vector<TVector3f> points = PickPoints();
    if (points.size() != 2) return false;
    placement.P1 = OIDTagDouble(points[0]);
    placement.P2 = OIDTagDouble(points[1]);
    const TVector3f up = ChBoxSurfaceNormal->isChecked() ? SurfaceNormal : ViewDirection;
    placement.Frame = IDTagFrameFromUp(placement.P1, placement.P2, OIDTagDouble(up));
  }
  (void)shell;
  // Two points are not enough: their measures must also suit the settings. The placement is
  // already filled in when this fails, so callers must go by the result.
  return IDTagBuildable(IDTagMeasures(placement.P1, placement.P2, s), s);
}

// Sets FTextModel on success. With empty text, a failed measurement or no usable height it stays
// empty, and the tag is then built without a text mesh.
void TOIDTagFeatureForm::BuildTextModel(const TIDTagMeasures& measures, const TLockingDeviceExtents& lock) {
  const std::string text = GetTagText();
  if (text.empty()) return;
  const TShellFontFace face{FFont.Name, FFont.Bold, FFont.Italic};
  // An empty key or folder counts as not yet found: a font installed since
  // is found now.
  if (FFontRegistryKey.empty()) FFontRegistryKey = FindFontRegistryKey(face);
  if (FFontDirectory.empty()) FFontDirectory = FindFontDirectory(face, /*TrySystemFolder=*/true);
  const std::string file = RequireShellFontFile(FFontDirectory, FFontRegistryKey, face);
  TFileStream font(file, TFileMode::fmOpenRead);
  const TIDTagGeometrySettings s = Settings();
  double w = 0, h = 0;
  if (!MeasureShellText(font, text, s.TextDepth, s.TextSubdivisions, w, h)) return;
  const double height = IDTagTextHeight(w, h, measures, s, lock);
  // Written as a negation so that a NaN height is turned away along with zero and negative ones.
  if (!(height > 0)) return;
  // Meshed into a local model first, so a failed build does not leave a partial mesh in the cache.
  auto model = std::make_unique<TSysModel>();
  if (BuildShellTextModel(font, text, height, s, /*BoxCentreOrigin=*/true, *model)) FTextModel = std::move(model);
}

void TOIDTagFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // A normal user sees the first error slot whether the form shows or not.
  cycle.Report = {TRebuildReportStyle::rsLevelDependent, "Unable to perform ID Tag (%s)", "", false};
  cycle.InputCopyWhenHidden = true;
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    // Cleared before the first early return, so a rebuild that places no tag does not keep the
    // placement of an earlier one.
    FLastPlacement.reset();
    if (GlobalMordanaProperty().Edition == kOIDTagShellEdition) return;
    // BuildIDTag reads the shell while it fills the output, so the input is kept in a model of its
    // own.
    TSysModel shell;
    shell.Assign(output);
    // The picks replayed on a fresh copy of the input.
    FPickModel->Assign(shell);
    FSelection->IModel = nullptr;
    FSelection->OModel = FPickModel.get();
    FSelection->Execute();
    // The replay can leave a different number of entries, so the flags are laid out afresh; a drag
    // does not outlast a rebuild.
    FDragged.assign(static_cast<size_t>(FSelection->Count), false);
    std::unique_ptr<TSysModel> device;
    // A model node of the document is a form of its own as often as a
    // feature object: the document answers for both.
    if (TFeatureTreeItem* locking = LockingItem())
      if (TSysModel* linked = FAssemblyForm->GetItemModel(locking)) {
        // A copy, because PlaceTag moves the device and the linked model must stay where it is.
        device = std::make_unique<TSysModel>();
        device->Assign(*linked);
      }
    const TLockingDeviceExtents lock = LockingDeviceExtents(device.get());
    // A device without usable extents is treated as if none were linked.
    if (!lock.Present) device.reset();
    if (!isVisible()) DropTextCache();
    TIDTagPlacement placement;
    // On failure the output is still the plain input, and Apply keeps its state.
    if (!PlaceTag(shell, lock, placement, device)) return;
    FLastPlacement = placement;
    if (isVisible()) BtnApply->setEnabled(false);
    const TIDTagGeometrySettings s = Settings();
    // While the form is visible the mesh lives on from one rebuild to the next, so changing only
    // the tag's body does not mesh the text again.
    if (!FTextModel) BuildTextModel(IDTagMeasures(placement.P1, placement.P2, s), lock);
    BuildIDTag(shell, placement, s, device.get(), FTextModel.get(), output);
  };
  RunRebuildCycle(cycle);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}
