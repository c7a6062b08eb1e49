/*
 * Joins two lasts, the form's input (the body) and a toe last linked from the document, across a
 * band bounded by two polylines on a horizontal sketch. The input is never moved itself: a
 * placement matrix is applied to a copy of it, and that copy feeds the previews, the difference
 * maps and the final combine. Mouse, template and reset actions change the boundaries or the
 * placement, then refresh a plan outline and two cut preview models, for which the output is
 * emptied to a placeholder. Rebuild runs Operate, which checks the boundaries, fills the real
 * output and optionally measures it against both lasts. After a placement change the moved copy
 * must be rebuilt before the previews are cut. The tree file keeps the component state, the toe
 * link as a reference, and the two boundaries.
 */
#include "lasts/qt/OLastCombineFeatureFormUnit.h"

#include <GL/gl.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/TextureCoordUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "lasts/LastCombineBlendUnit.h"
#include "lasts/LastCurveCombineUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/ecSplineExtractorComponentA.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/LastFormRecordUnit.h"
#include "lasts/qt/LastMeasureFormUnit.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "tools/qeSketchExtrudeComponentA.h"
#include "view/ViewTransformForSketch.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOLastCombineFeatureForm);

namespace {

constexpr int32_t kLastCombineEdition = 19;
// Width and height of the form's sketches, and the drawing area given to new boundary lines.
constexpr float kLastCombineSketchSize = 90;
// The Z of the plane in which the boundaries are drawn and picked, and the upper edge of their
// curtains.
constexpr float kLastCombineSketchHeight = 10;
constexpr TColor kLastCombineGrey = 8421504;
constexpr TColor kLastCombineCurtain = 0x80808020;
constexpr float kLastCombineMarkerRadius = 0.8f;
// First number of a polyline record. The reader skips a record with another value here, but throws
// when the kind differs.
constexpr int32_t kLastCombinePolyLineFormat = 1;
constexpr int32_t kLastCombinePolyLineKind = 1;
// The primitive's fields after the points: 47 bytes.
constexpr int32_t kLastCombinePrimitiveTail = 47;
// An area wide enough for the points of stored lines and of the combined outline, in place of the
// usual 90 by 90.
constexpr float kLastCombineReadArea = 1000000;
const char* const kLastCombineTemplates[2] = {"Combine toe/body", "Combine shank/body"};
const char* const kLastCombineUnable = "Unable to build last combine (%s)";
const char* const kLastCombineUnload = "Unable to load 2D primitive";

// Lays the sketch flat with U along X and V along Y, so a 2-D sketch point has the same numbers as
// the X and Y of the model. The code that copies spline points straight into boundaries depends on
// this.
void LastCombineSetupSketch(TSysSketch& sketch, const TVector3f& origin, float size) {
  sketch.PlaneOrigin = origin;
  sketch.AxisU = {1, 0, 0};
  sketch.AxisV = {0, 1, 0};
  sketch.SetWidth(size);
  sketch.SetHeight(size);
  sketch.BorderWidth = 0;
  sketch.ShowAxes = false;
  sketch.ShowGrid = false;
}

// The index counts primitives of every type, while LastCombinePolyLineCount counts polylines
// alone. The two agree as long as a sketch holds nothing but polylines. The result is nil past the
// end or when the primitive at the index is of another type.
T2DPrimitivePolyLine* LastCombinePolyLine(const TSysSketch& sketch, int32_t index) {
  int32_t i = 0;
  for (T2DPrimitive* p : *sketch.SketchPrimitives) {
    if (i == index) return dynamic_cast<T2DPrimitivePolyLine*>(p);
    ++i;
  }
  return nullptr;
}

int32_t LastCombinePolyLineCount(const TSysSketch& sketch) {
  int32_t n = 0;
  for (T2DPrimitive* p : *sketch.SketchPrimitives) n += dynamic_cast<T2DPrimitivePolyLine*>(p) ? 1 : 0;
  return n;
}

// The caption is the first letter of the hint, so "Move last model" shows "M". The button is
// checkable, and the click handlers read the state it has after the click.
QToolButton* LastCombineSpeedButton(QWidget* parent, const char* name, const char* hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(QString::fromLatin1(hint));
  b->setCheckable(true);
  b->setAutoRaise(true);
  b->setFixedSize(34, 34);
  b->setText(QString::fromLatin1(hint).left(1));
  return b;
}

// ---- Little-endian bytes of the 2-D polyline record

void LastCombinePutI32(std::vector<uint8_t>& b, int32_t value) {
  // Shifting the unsigned value gives the same byte order on every platform: 0x01020304 is stored
  // as 04 03 02 01.
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void LastCombinePutU32(std::vector<uint8_t>& b, uint32_t value) { LastCombinePutI32(b, static_cast<int32_t>(value)); }

void LastCombinePutF32(std::vector<uint8_t>& b, float value) {
  uint32_t bits = 0;
  // Copying the bits keeps the exact float, so a value read back equals the one written.
  std::memcpy(&bits, &value, 4);
  LastCombinePutU32(b, bits);
}

// Reads four bytes without a bounds check. Callers must have made sure that they exist.
int32_t LastCombineI32At(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

float LastCombineF32At(const uint8_t* p) {
  const auto bits = static_cast<uint32_t>(LastCombineI32At(p));
  float f = 0;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Writes 12 head bytes (format, size, kind), 9 bytes (closed flag, line width, point count), 8
// bytes for each point and the 47-byte tail. A line of 4 points takes 12 + 9 + 32 + 47 = 100
// bytes. The order must match the offsets in LastCombineReadPolyLine.
void LastCombineWritePolyLine(TStream& stream, const T2DPrimitivePolyLine& line) {
  std::vector<uint8_t> b;
  LastCombinePutI32(b, kLastCombinePolyLineFormat);
  // Holds the place of the record size, which is known once all fields are in the buffer.
  LastCombinePutI32(b, 0);
  LastCombinePutI32(b, kLastCombinePolyLineKind);
  b.push_back(line.GetClosed() ? 1 : 0);
  LastCombinePutF32(b, line.GetLineWidth());
  LastCombinePutI32(b, line.PointCount());
  // Z is not stored, since the points lie in the sketch plane.
  for (const TVector3f& p : line.Points()) {
    LastCombinePutF32(b, p.X);
    LastCombinePutF32(b, p.Y);
  }
  LastCombinePutU32(b, line.Colour);
  LastCombinePutF32(b, line.GetDrawLineWidth());
  b.push_back(line.IsComplete() ? 1 : 0);
  LastCombinePutF32(b, line.GetAreaWidth());
  LastCombinePutF32(b, line.GetAreaHeight());
  b.push_back(line.GetThinLine() ? 1 : 0);
  b.push_back(line.GetOutlineOnly() ? 1 : 0);
  LastCombinePutI32(b, line.GetMode());
  LastCombinePutF32(b, line.GetExtraLength());
  LastCombinePutU32(b, line.HandleColour);
  LastCombinePutU32(b, line.SelectedHandleColour);
  b.push_back(line.Lighting ? 1 : 0);
  b.push_back(line.GetMoveMode() ? 1 : 0);
  b.push_back(line.GetRotateMode() ? 1 : 0);
  LastCombinePutF32(b, line.GetPickTolerance());
  b.push_back(line.GetScaleMode() ? 1 : 0);
  LastCombinePutU32(b, line.HighlightColour);
  const auto size = static_cast<uint32_t>(b.size());
  // Fills in the size at bytes 4 to 7. It counts the whole record, head included, so a reader can
  // jump from the record's start to its end.
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(size >> (8 * i));
  stream.WriteBuffer(b.data(), b.size());
}

// The polyline of a record at the stream's position (nil for a record of
// another format); the position ends at the record's end.
std::unique_ptr<T2DPrimitivePolyLine> LastCombineReadPolyLine(TStream& stream) {
  const int64_t start = stream.GetPosition();
  const int64_t remaining = stream.GetSize() - start;
  uint8_t head[12];
  if (remaining < 12) throw Exception(kLastCombineUnload);
  stream.ReadBuffer(head, sizeof head);
  const int64_t size = LastCombineI32At(head + 4);
  // The stored size is used for positioning only when it covers at least the head and stays within
  // the stream.
  const bool sized = size >= 12 && size <= remaining;
  if (LastCombineI32At(head) != kLastCombinePolyLineFormat) {
    // An unknown format is stepped over as a whole. Without a usable size there is no telling
    // where it ends, so the rest of the stream is given up.
    stream.SetPosition(sized ? start + size : stream.GetSize());
    return nullptr;
  }
  if (LastCombineI32At(head + 8) != kLastCombinePolyLineKind) throw Exception(kLastCombineUnload);
  uint8_t fixed[9];
  if (stream.Remaining() < 9) throw Exception(kLastCombineUnload);
  stream.ReadBuffer(fixed, sizeof fixed);
  // The count is widened to 64 bits so that the multiplication below cannot overflow. A negative
  // count, or one needing more bytes than are left, is refused before memory is reserved; 4 points
  // need 4 * 8 + 47 = 79 bytes.
  const int64_t count = LastCombineI32At(fixed + 5);
  if (count < 0 || count * 8 + kLastCombinePrimitiveTail > stream.Remaining()) throw Exception(kLastCombineUnload);
  std::vector<uint8_t> rest(static_cast<size_t>(count * 8 + kLastCombinePrimitiveTail));
  stream.ReadBuffer(rest.data(), rest.size());
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  // Every stored point is taken, whatever area it was drawn in.
  line->SetAreaWidth(kLastCombineReadArea);
  line->SetAreaHeight(kLastCombineReadArea);
  line->SetLineWidth(LastCombineF32At(fixed + 1));
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* p = rest.data() + 8 * i;
    line->AddPoint2D({LastCombineF32At(p), LastCombineF32At(p + 4)});
  }
  line->SetClosed(fixed[0] != 0);
  // The tail begins right behind the last point. The offsets below follow the order of the writes
  // after the points: colour at 0, draw width at 4, complete flag at 8, area from 9, and so on up
  // to the highlight colour at 43.
  const uint8_t* t = rest.data() + 8 * count;
  line->Colour = static_cast<TColor>(LastCombineI32At(t));
  line->SetDrawLineWidth(LastCombineF32At(t + 4));
  // Kept aside and applied at the end, once the points and the other settings are in place.
  const bool complete = t[8] != 0;
  // The stored area replaces the wide one now that the points have been added.
  line->SetAreaWidth(LastCombineF32At(t + 9));
  line->SetAreaHeight(LastCombineF32At(t + 13));
  line->SetThinLine(t[17] != 0);
  line->SetOutlineOnly(t[18] != 0);
  line->SetMode(LastCombineI32At(t + 19));
  line->SetExtraLength(LastCombineF32At(t + 23));
  line->HandleColour = static_cast<TColor>(LastCombineI32At(t + 27));
  line->SelectedHandleColour = static_cast<TColor>(LastCombineI32At(t + 31));
  line->Lighting = t[35] != 0;
  line->SetMoveMode(t[36] != 0);
  line->SetRotateMode(t[37] != 0);
  line->SetPickTolerance(LastCombineF32At(t + 38));
  line->SetScaleMode(t[42] != 0);
  line->HighlightColour = static_cast<TColor>(LastCombineI32At(t + 43));
  line->UpdateCompleteness(complete);
  // Goes to the stated end of the record, so extra bytes behind the known fields do not shift the
  // next record.
  if (sized) stream.SetPosition(start + size);
  return line;
}

}  // namespace

// ---- Creation

TOLastCombineFeatureForm::TOLastCombineFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      ecSplineExtractorComponentA1(std::make_unique<TecSplineExtractorComponentA>()),
      wyDifferenceMapComponentA1(std::make_unique<TwyDifferenceMapComponentA>()),
      FPlacement(IdentityMatrix4x4f),
      FPlacementAtDragStart(IdentityMatrix4x4f),
      FBlendSketch(std::make_unique<TSysSketch>()),
      FMeasures(std::make_unique<TLastMeasureForm>(window)),
      FColorMap(std::make_unique<TColorMapForm>(window)) {
  setWindowTitle(QStringLiteral("Last combine"));
  QWidget* p = PanelSettings;
  auto* settings = new QGridLayout(p);
  settings->addWidget(NewLabel(p, "Label1", "Toe last"), 0, 0, 1, 2);
  listboxToeLast = NewLinkListBox(p, "listboxToeLast", 24);
  settings->addWidget(listboxToeLast, 1, 0, 1, 2);
  editMorphParameterA = NewRangeEdit<TPBNumEdit>(p, "editMorphParameterA", 0, 1000, 0.001, 3, 0.1);
  EditMorphParameterB = NewRangeEdit<TPBNumEdit>(p, "EditMorphParameterB", 0, 1000, 2.0, 2, 0.1);
  AddRow(settings, "Label2", "Morph parameter A", editMorphParameterA);
  AddRow(settings, "Label3", "Morph parameter B", EditMorphParameterB);
  chboxHomogeniousMesh = NewCheckBox(p, "chboxHomogeniousMesh", "Homogenious mesh", false);
  chboxUseDifferenceMaps = NewCheckBox(p, "chboxUseDifferenceMaps", "Use difference maps", true);
  settings->addWidget(chboxHomogeniousMesh, 4, 0, 1, 2);
  settings->addWidget(chboxUseDifferenceMaps, 5, 0, 1, 2);
  settings->setRowStretch(6, 1);

  // The last-combine edition's compact panel.
  panelSorvikLastCombineSkin = new QWidget(this);
  panelSorvikLastCombineSkin->setObjectName(QStringLiteral("panelSorvikLastCombineSkin"));
  panelSorvikLastCombineSkin->setFixedSize(234, 217);
  auto* panel = new QGridLayout(panelSorvikLastCombineSkin);
  Image1 = new QLabel(panelSorvikLastCombineSkin);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedHeight(80);
  panel->addWidget(Image1, 0, 0, 1, 5);
  panel->addWidget(NewLabel(panelSorvikLastCombineSkin, "Label4", "Template", "!Brenmark_OLastCombine_Template"), 1, 0);
  ComboBoxTemplate = NewComboBox(panelSorvikLastCombineSkin, "ComboBoxTemplate",
                                 {kLastCombineTemplates[0], kLastCombineTemplates[1]}, 0);
  ComboBoxTemplate->setWhatsThis(QStringLiteral("!Brenmark_OLastCombine_Template"));
  panel->addWidget(ComboBoxTemplate, 1, 1, 1, 4);
  btnLockSketch = LastCombineSpeedButton(panelSorvikLastCombineSkin, "btnLockSketch", "Lock in 2D");
  btnShowDifference1 = LastCombineSpeedButton(panelSorvikLastCombineSkin, "btnShowDifference1",
                                              "Show/hide difference map for last model 1");
  btnShowDifference2 = LastCombineSpeedButton(panelSorvikLastCombineSkin, "btnShowDifference2",
                                              "Show/hide difference map for last model 2");
  btnMoveLastModel = LastCombineSpeedButton(panelSorvikLastCombineSkin, "btnMoveLastModel", "Move last model");
  btnShowMeasures = LastCombineSpeedButton(panelSorvikLastCombineSkin, "btnShowMeasures", "Show last measures");
  btnShowMeasures->hide();
  int column = 0;
  // Places the five buttons in columns 0 to 4 of the third grid row, in the order listed.
  for (QToolButton* b : {btnLockSketch, btnShowDifference1, btnShowDifference2, btnMoveLastModel, btnShowMeasures})
    panel->addWidget(b, 2, column++);
  btnLastApply = NewButton(panelSorvikLastCombineSkin, "btnLastApply", "Apply", "!Brenmark_OLastCombine_Apply");
  btnReset = NewButton(panelSorvikLastCombineSkin, "btnReset", "Reset", "!Brenmark_OLastCombine_Reset");
  panel->addWidget(btnLastApply, 3, 0, 1, 2);
  panel->addWidget(btnReset, 3, 3, 1, 2);
  // The compact panel shares the form's layout with the ordinary controls. ShowSkinPanel decides
  // which of the two is seen.
  if (QLayout* frame = layout()) frame->addWidget(panelSorvikLastCombineSkin);
  panelSorvikLastCombineSkin->hide();

  // The activated signal comes from a choice by the user, also when the same entry is chosen
  // again, and not from setting the index in code. Choosing the current template therefore
  // restores its boundaries.
  connect(ComboBoxTemplate, &QComboBox::activated, this, [this] { ComboBoxTemplateChange(ComboBoxTemplate); });
  connect(btnLastApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(btnLockSketch, &QToolButton::clicked, this, [this] { btnLockSketchClick(); });
  connect(btnShowMeasures, &QToolButton::clicked, this, [this] { btnShowMeasuresClick(); });
  connect(btnShowDifference1, &QToolButton::clicked, this, [this] { btnShowDifference1Click(btnShowDifference1); });
  connect(btnShowDifference2, &QToolButton::clicked, this, [this] { btnShowDifference1Click(btnShowDifference2); });
  connect(btnMoveLastModel, &QToolButton::clicked, this, [this] {
    // Moving the last and showing measures exclude each other; btnShowMeasuresClick does the
    // reverse.
    if (btnMoveLastModel->isChecked()) btnShowMeasures->setChecked(false);
    Redraw();
  });

  // The difference map component's stored defaults are its own defaults.
  LastCombineSetupSketch(*FBlendSketch, {0, 0, kLastCombineSketchHeight}, kLastCombineSketchSize);
  // Both copies are taken while the blend sketch is still empty, so they share its plane and size
  // but hold no boundaries. One keeps the side contours of the two lasts, the other the combined
  // outline.
  FContourSketch.reset(TSysSketch::CreateCopy(*FBlendSketch));
  FOutlineSketch.reset(TSysSketch::CreateCopy(*FBlendSketch));
  FMoveMarker.Position = FMoveStart;
  FMoveMarker.Radius = kLastCombineMarkerRadius;
  FMoveMarker.Colour = 0x8000;
  FRotateMarker.Position = FRotateStart;
  FRotateMarker.Radius = kLastCombineMarkerRadius;
  FRotateMarker.Colour = 0x800080;
  // The plane in which the move marker is dragged goes through this point. OpenGLDraw resets it
  // when the view calls for another plane.
  FPlanePoint = FMoveMarker.Position;
  FMeasures->ShoeSize = 37.0f;
  FMeasures->hide();
  FColorMap->hide();
  // Comes after the sketch has been set up and copied, because it adds the default boundaries.
  ResetBlendArea();
}

TOLastCombineFeatureForm::~TOLastCombineFeatureForm() = default;

void TOLastCombineFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Keeps the form's Apply button and the panel's own in step. Changes to the boundaries or the
// placement by mouse and a new template enable them; a successful combine in Operate disables
// them.
void TOLastCombineFeatureForm::EnableApply(bool enabled) {
  for (QPushButton* b : {BtnApply, btnLastApply})
    if (b) b->setEnabled(enabled);
}

// ---- The toe last

TFeatureTreeItem* TOLastCombineFeatureForm::ToeLastItem() const { return LiveLinkItem(FAssemblyForm, FToeLast); }

// Looked up through the link on each call instead of being stored, and nil without a link or a
// document. Callers must test the result.
TSysModel* TOLastCombineFeatureForm::ToeLast() const {
  TFeatureTreeItem* item = ToeLastItem();
  return item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
}

// Drops the link, the shown name and the saved reference together, so that the three do not
// disagree.
void TOLastCombineFeatureForm::ClearToeLast() {
  DropFormLink(FAssemblyForm, FToeLast, FTreeItem);
  listboxToeLast->clear();
  refToeLastModel_SAVEREF = 0;
}

// Accepts a model node alone and ignores anything else, leaving the present link as it is. There
// is one toe last at a time, so a new one replaces the old.
void TOLastCombineFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || TAssyForm::KindOf(item) != afPModel) return;
  ClearToeLast();
  SetFormLink(FToeLast, item, FTreeItem);
  // This number is what the component state carries to the tree file. After loading it is turned
  // back into a link.
  refToeLastModel_SAVEREF = FeatureRefValue(item->GetData());
  listboxToeLast->addItem(QString::fromStdString(item->GetText()));
}

// ---- The blend boundaries

T2DPrimitivePolyLine* TOLastCombineFeatureForm::NewBlendPolyLine(TSysSketch& sketch, TColor colour, float drawWidth) {
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  line->SetAreaWidth(kLastCombineSketchSize);
  line->SetAreaHeight(kLastCombineSketchSize);
  line->HandleColour = 0;
  line->SelectedHandleColour = kLastCombineGrey;
  line->SetDrawLineWidth(drawWidth);
  line->SetThinLine(true);
  line->Colour = colour;
  // The list drops a primitive that is not complete when the next one is
  // added: the caller fills the points and marks it complete first
  // (LastCombineFinishLine).
  T2DPrimitivePolyLine* added = line.get();
  // The list now owns the line. The returned pointer is borrowed and ends with the next Clear of
  // that sketch.
  sketch.SketchPrimitives->Add(std::move(line));
  return added;
}

namespace {

void LastCombineFinishLine(T2DPrimitivePolyLine& line) { line.UpdateCompleteness(/*Allow=*/true); }

T2DPrimitivePolyLine* LastCombineAddLine(TSysSketch& sketch, TColor colour, float width,
                                         std::initializer_list<TVector2f> points) {
  T2DPrimitivePolyLine* line = TOLastCombineFeatureForm::NewBlendPolyLine(sketch, colour, width);
  for (const TVector2f& p : points) line->AddPoint2D(p);
  LastCombineFinishLine(*line);
  return line;
}

}  // namespace

// Puts back the two default boundaries, each a straight line of four points: the first from (0,
// -2) to (5, 15), the second from (5, -2) to (9, 10). The inner points lie on the line and give
// the user something to bend.
void TOLastCombineFeatureForm::ResetBlendArea() {
  FBlendSketch->SketchPrimitives->Clear();
  LastCombineAddLine(*FBlendSketch, 0, 1, {{0, -2}, {1.5f, 3.1f}, {3.5f, 9.9f}, {5, 15}});
  LastCombineAddLine(*FBlendSketch, 0, 1, {{5, -2}, {19.0f / 3.0f, 2}, {23.0f / 3.0f, 6}, {9, 10}});
}

// Index 0 is the boundary behind which the body last is kept, index 1 the one for the toe last.
// The result is nil when a template found no curves, so callers check it.
const T2DPrimitivePolyLine* TOLastCombineFeatureForm::Boundary(int32_t index) const {
  return LastCombinePolyLine(*FBlendSketch, index);
}

void TOLastCombineFeatureForm::SetOldBlendLines(const std::array<TVector2f, 8>& points) {
  if (LastCombinePolyLineCount(*FBlendSketch) <= 3) return;
  for (int32_t i = 0; i < 4; ++i) {
    T2DPrimitivePolyLine* line = LastCombinePolyLine(*FBlendSketch, i);
    if (!line || line->PointCount() < 2) continue;
    line->SetPoint2D(0, points[static_cast<size_t>(2 * i)]);
    line->SetPoint2D(1, points[static_cast<size_t>(2 * i + 1)]);
  }
}

// Valid means exactly two polylines of at least two points each, with every point of the first on
// the kept side of the second and no point of the second on the kept side of the first. Lines that
// are swapped or reach over each other fail, and Operate then does not combine.
bool TOLastCombineFeatureForm::IsBlendAreaValid() const {
  if (LastCombinePolyLineCount(*FBlendSketch) != 2) return false;
  const T2DPrimitivePolyLine* first = Boundary(0);
  const T2DPrimitivePolyLine* second = Boundary(1);
  if (!first || !second || first->PointCount() < 2 || second->PointCount() < 2) return false;
  // One frame is computed from both lines, so the two tests below judge sides in the same
  // directions.
  const TLastBlendArea area = GetBlendFrame(*first, *second);
  for (const TVector3f& p : first->Points())
    if (!IsOnKeepSide(p, *second, area.Max2, area.Min2, area.Frame)) return false;
  for (const TVector3f& p : second->Points())
    if (IsOnKeepSide(p, *first, area.Max1, area.Min1, area.Frame)) return false;
  return true;
}

// ---- Placement

void TOLastCombineFeatureForm::ApplyMoveToInputCopy(bool rebuild, bool releaseToe) {
  if (rebuild && FInputModel) {
    auto moved = std::make_unique<TSysModel>();
    // Starts again from the unmoved input each time. FPlacement holds the whole movement, so
    // transforming the earlier copy would apply old moves twice.
    moved->Assign(*FInputModel);
    moved->TransformBy(FPlacement, /*TransformCornerNormals=*/false);
    // A search structure made for the facets before the move would not fit their new positions.
    moved->Facets.FreeSearchCube();
    // Replaced only when the new copy is complete; an exception before this leaves the former copy
    // in use.
    FMovedInput = std::move(moved);
  }
  // The toe last does not take part in the placement, so the end of a marker drag passes false
  // here and leaves its search structure alone.
  if (releaseToe)
    if (TSysModel* toe = ToeLast()) toe->Facets.FreeSearchCube();
}

// ---- Templates

void TOLastCombineFeatureForm::ComboBoxTemplateChange(QObject* sender) {
  // The old boundaries go first. When the toe last is missing or no curves are found the sketch
  // stays empty, and the previews and Operate treat that as no band.
  FBlendSketch->SketchPrimitives->Clear();
  TSysModel* toe = ToeLast();
  if (FInputModel && toe) {
    TSysSpline* a = nullptr;
    TSysSpline* b = nullptr;
    // Both services give the line on the toe's side first; the one on the
    // heel's side is the first boundary, behind which the body last is
    // kept (the other way round no point would be on its kept side).
    const bool found = ComboBoxTemplate->currentIndex() == 1
                           ? GetShankBodyBlendCurves(FInputModel, toe, b, a, /*ScaledUnits=*/true)
                           : GetToeBodyBlendCurves(FInputModel, toe, b, a, /*ScaledUnits=*/true);
    // Takes ownership of both curves before the result is looked at, so they are freed even when
    // the search reports failure.
    std::unique_ptr<TSysSpline> first(a), second(b);
    if (found && first && second)
      for (const TSysSpline* curve : {first.get(), second.get()}) {
        T2DPrimitivePolyLine* line = NewBlendPolyLine(*FBlendSketch, 0, 1);
        for (const TSysVertex* v : curve->Points()) line->AddPoint2D({v->X, v->Y});
        LastCombineFinishLine(*line);
      }
  }
  EnableApply(true);
  // A call with another sender fills the boundaries but does not refresh the previews, which is
  // left to the caller.
  if (sender != ComboBoxTemplate) return;
  UpdateOutlinePreview(CycleGauge(), 0, 50);
  UpdatePreviewModels(CycleGauge(), 50, 100);
  Redraw();
}

// ---- Previews

void TOLastCombineFeatureForm::AddSideContour(TSysModel& model, TSysSketch& sketch, TGauge* gauge, int32_t start,
                                              int32_t end) {
  // The extractor adds and removes a curve of the model it runs on; the
  // toe last belongs to another node and the input copy feeds the output,
  // so it runs on a copy.
  TSysModel work;
  // The extractor is a member used again for each contour, so every setting that matters is set
  // before the run.
  TecSplineExtractorComponentA& e = *ecSplineExtractorComponentA1;
  e.IModel = &model;
  e.OModel = &work;
  e.ProgressGauge = gauge;
  e.ProgressStart = start;
  e.ProgressEnd = end;
  e.TraceRadius = 0.5f;
  e.EdgeRadius = 0.5f;
  e.KeepPointCloud = true;
  // Looks straight down, which gives the outline of the last in plan, the same plane as the blend
  // sketch.
  e.ContourDirection = {0, 0, -1};
  e.SplineType = sptContour;
  e.CreateSketch = true;
  e.PolylineMaxDeviation = 0.02f;
  const int32_t result = e.Execute();
  // The component outlives this call while the work model does not, so its pointers are cleared
  // before anything can return.
  e.IModel = e.OModel = nullptr;
  e.ProgressGauge = nullptr;
  // A failed extraction adds no contour. The contour sketch then does not hold two lines, and the
  // next UpdateOutlinePreview tries again.
  if (result != 0 || !e.Polyline || !e.Sketch) return;
  // The polyline belongs to the extractor, so a copy is changed and handed to the sketch.
  std::unique_ptr<T2DPrimitive> copy = e.Polyline->Clone();
  auto* line = dynamic_cast<T2DPrimitivePolyLine*>(copy.get());
  if (!line) return;
  line->SetDrawLineWidth(2);
  line->SetThinLine(true);
  // The extractor draws in a sketch of its own. Its U axis gives the cosine and sine that turn the
  // points into model X and Y, and its origin is added. With U = (0, 1, 0) and origin (10, 0), the
  // point (2, 3) becomes (-3 + 10, 2) = (7, 2).
  const TVector3f axis = VectorNormalize3f(e.Sketch->AxisU);
  const float c = axis.X, s = axis.Y;
  const TVector3f origin = e.Sketch->PlaneOrigin;
  for (int32_t i = 0; i < line->PointCount(); ++i) {
    const TVector2f p = line->GetPoint2D(i);
    line->SetPoint2D(i, {c * p.X - s * p.Y + origin.X, s * p.X + c * p.Y + origin.Y});
  }
  sketch.SketchPrimitives->Add(std::move(copy));
}

// Combines the plan contours of the two lasts in the same way as the solids, giving a quick
// picture while something is dragged. It reads FPlacement directly, so it is right even before the
// moved copy is rebuilt.
void TOLastCombineFeatureForm::UpdateOutlinePreview(TGauge* gauge, int32_t start, int32_t end) {
  if (gauge) gauge->SetProgress(start);
  TSysModel* toe = ToeLast();
  if (toe && FInputModel) {
    // Extracting contours is done once and kept. The input's contour is taken unmoved and the
    // placement is applied further down, so a drag needs no new extraction. Code that changes
    // either last must clear this sketch, as FormShow does.
    if (LastCombinePolyLineCount(*FContourSketch) != 2) {
      FContourSketch->SketchPrimitives->Clear();
      // Each contour gets half of the progress range: for 0 to 50 the input runs to 25 and the toe
      // last from there.
      const int32_t middle = (start + end) / 2;
      AddSideContour(*FInputModel, *FContourSketch, gauge, start, middle);
      AddSideContour(*toe, *FContourSketch, gauge, middle, end);
      for (T2DPrimitive* p : *FContourSketch->SketchPrimitives)
        if (auto* line = dynamic_cast<T2DPrimitivePolyLine*>(p)) line->SubdivideSegments(1.0f);
    }
    // Cleared before the boundaries are tested, so no outline of an earlier band stays on screen.
    FOutlineSketch->SketchPrimitives->Clear();
    const T2DPrimitivePolyLine* first = Boundary(0);
    const T2DPrimitivePolyLine* second = Boundary(1);
    const T2DPrimitivePolyLine* contourA = LastCombinePolyLine(*FContourSketch, 0);
    const T2DPrimitivePolyLine* contourB = LastCombinePolyLine(*FContourSketch, 1);
    // Without two boundaries there is no band to combine across: the
    // outline stays empty.
    if (first && second && first->PointCount() >= 2 && second->PointCount() >= 2 && contourA && contourB) {
      TSysModel a, b;
      std::unique_ptr<TSysSpline> sa = PolyLineToSpline(*contourA);
      std::unique_ptr<TSysSpline> sb = PolyLineToSpline(*contourB);
      // Each contour is opened and its first point repeated at the end. The closing edge thereby
      // becomes an ordinary segment and is not lost when the curve is cut.
      for (TSysSpline* s : {sa.get(), sb.get()}) {
        s->Name = "1";
        s->SetClosed(false);
        if (s->FirstPoint) s->AddPoint(s->FirstPoint->Position());
      }
      // The spline lists take ownership; the two models free the curves when they go out of scope.
      a.Splines->Add(sa.release());
      b.Splines->Add(sb.release());
      // Only the body's contour is moved, as in the real combine.
      a.Splines->Transform(FPlacement, false, false);
      const TLastBlendArea area = GetBlendFrame(*first, *second);
      CombineLastCurves(a, b, area);
      // The result is left in the first model. Without a curve there the outline stays empty.
      if (TSysSpline* combined = a.Splines->FirstSpline) {
        combined->SetClosed(true);
        T2DPrimitivePolyLine* line = NewBlendPolyLine(*FOutlineSketch, 0, 2);
        // A last longer than the sketch area keeps its whole outline.
        line->SetAreaWidth(kLastCombineReadArea);
        line->SetAreaHeight(kLastCombineReadArea);
        SplineToPolyLine(*combined, *line);
        LastCombineFinishLine(*line);
      }
    }
  }
  if (gauge) gauge->SetProgress(end);
}

// Builds the wall that cuts a preview model: the boundary is lengthened at both ends, closed into
// a polygon on one side and extruded. The sign of side mirrors the polygon and reverses its sense
// of travel, so callers must keep it matched with the cavity method they choose.
void TOLastCombineFeatureForm::PreviewCutter(TSysModel& cutter, const T2DPrimitivePolyLine& boundary,
                                             float side) const {
  const std::vector<TVector3f>& pts = boundary.Points();
  // The direction from the first to the last point stands for the whole boundary, even when it is
  // bent. The second vector is this direction turned a quarter to the left in plan.
  const TVector3f u = VectorNormalize3f(VectorSub3f(pts.back(), pts.front()));
  const TVector3f v = VectorCross3f({0, 0, 1}, u);
  auto sketch = std::make_unique<TSysSketch>();
  // The sketch lies at Z -25 and is extruded by 50, in an area of 1000 so that the lengthened
  // polygon fits.
  LastCombineSetupSketch(*sketch, {0, 0, -25}, 1000);
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  line->SetAreaWidth(1000);
  line->SetAreaHeight(1000);
  for (const TVector3f& p : pts) line->AddPoint2D({p.X, p.Y});
  // Four steps lead round the side to be covered. For a boundary from (0, 0) to (0, 10) and side 1
  // they give (0, 60), (-75, 60), (-75, -90) and (0, -90). Closing the line joins the last of
  // these to the first boundary point.
  TVector3f q = pts.back();
  for (const TVector3f& step :
       {VectorScale3f(u, 50), VectorScale3f(v, 75 * side), VectorScale3f(u, -150), VectorScale3f(v, -75 * side)}) {
    q = VectorAdd3f(q, step);
    line->AddPoint2D({q.X, q.Y});
  }
  line->SetClosed(true);
  line->SetLineWidth(0);
  line->SetDrawLineWidth(0);
  line->UpdateCompleteness(/*Allow=*/true);
  sketch->SketchPrimitives->Add(std::move(line));
  cutter.Sketches->Add(sketch.release());
  TqeSketchExtrudeComponentA extrude;
  extrude.OModel = &cutter;
  extrude.ExtrudeHeight = 50;
  extrude.ExtrudeLayers = 5;
  // Bottom and top stay open, so the cutter consists of upright walls.
  extrude.CloseExtrudeBottom = cmNone;
  extrude.CloseExtrudeTop = cmNone;
  // A failed extrusion leaves no usable cutter, so the component's message goes up to the caller.
  if (extrude.Execute() != 0) throw Exception(extrude.MessageText);
}

// Cuts the moved body at the first boundary and the toe last at the second, then empties the
// output so that OpenGLDraw shows these pieces instead. It reads FMovedInput, so
// ApplyMoveToInputCopy must run first after a change of placement. Without a toe last, moved copy
// or output just the gauge moves.
void TOLastCombineFeatureForm::UpdatePreviewModels(TGauge* gauge, int32_t start, int32_t end) {
  if (gauge) gauge->SetProgress(start);
  TSysModel* toe = ToeLast();
  const T2DPrimitivePolyLine* first = Boundary(0);
  const T2DPrimitivePolyLine* second = Boundary(1);
  if (toe && FMovedInput && FOutputModel) {
    // Coordinates are carried over only when both lasts have textures.
    const bool textured = !toe->Textures.empty() && !FMovedInput->Textures.empty();
    FPreview1 = std::make_unique<TSysModel>();
    FPreview2 = std::make_unique<TSysModel>();
    // Without a usable band the two previews stay empty, but the output still becomes the
    // placeholder.
    if (first && second && first->PointCount() >= 2 && second->PointCount() >= 2) {
      auto cutter = std::make_unique<TSysModel>();
      PreviewCutter(*cutter, *first, 1);
      TpuCavityComponentB cavity;
      cavity.IModel = FMovedInput.get();
      cavity.OModel = FPreview1.get();
      cavity.ProbeModel = cutter.get();
      cavity.CavityMethod = cmInside;
      cavity.Execute();
      if (textured) TransferTextureCoordinates(*FMovedInput, *FPreview1, /*OnlyMissing=*/true);
      if (gauge) gauge->SetProgress((start + end) / 2);
      // The first cutter can be replaced now, because its cut has been made.
      cutter = std::make_unique<TSysModel>();
      PreviewCutter(*cutter, *second, -1);
      cavity.IModel = toe;
      cavity.OModel = FPreview2.get();
      cavity.ProbeModel = cutter.get();
      cavity.CavityMethod = cmOutside;
      cavity.Execute();
      if (textured) TransferTextureCoordinates(*toe, *FPreview2, /*OnlyMissing=*/true);
    }
    const struct {
      TSysModel* Preview;
      TSysModel* Source;
    } looks[] = {{FPreview1.get(), FMovedInput.get()}, {FPreview2.get(), toe}};
    for (const auto& l : looks) {
      l.Preview->Color = l.Source->Color;
      l.Preview->TextureHandler = l.Source->TextureHandler;
      if (l.Source->TextureHandler)
        for (TTextureImage* image : l.Source->Textures)
          l.Preview->Textures.push_back(l.Source->TextureHandler->AddImageRef(image));
      l.Preview->DisplayFlags |= 0x08;
      l.Preview->RecalcNormals(nullptr, true, true);
      l.Preview->RenderInvalid = 1;
    }
    SetPlaceholderOutput();
  }
  if (gauge) gauge->SetProgress(end);
}

// Leaves the output without facets, which is the sign for OpenGLDraw to draw the previews. Two
// vertices at opposite corners of the input's bounds keep the output's extent: bounds of 0 to 27,
// -4 to 5 and -9 to 3 give (0, -4, -9) and (27, 5, 3).
void TOLastCombineFeatureForm::SetPlaceholderOutput() {
  if (!FOutputModel || !FInputModel) return;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
  FInputModel->GetBounds(x0, x1, y0, y1, z0, z1);
  FOutputModel->Clear();
  FOutputModel->AddVertex({x0, y0, z0});
  FOutputModel->AddVertex({x1, y1, z1});
  FOutputModel->RenderInvalid = 1;
}

// ---- Showing

void TOLastCombineFeatureForm::ShowSkinPanel() {
  // Hidden first, so that an early return leaves the ordinary form.
  panelSorvikLastCombineSkin->hide();
  // The compact panel needs a document, the matching edition and a normal user. In any other case
  // the full form is brought back.
  if (!FAssemblyForm || LastFormEdition() != kLastCombineEdition || !LastFormNormalUser()) {
    // The whole form again after an earlier show of the panel.
    for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply})
      if (w) w->show();
    adjustSize();
    return;
  }
  // Below the program folder, whatever the case of its folders' names.
  ShowPictureFile(Image1, "images\\BrenmarkCombine\\LastCombine.bmp");
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply})
    if (w) w->hide();
  panelSorvikLastCombineSkin->show();
  panelSorvikLastCombineSkin->raise();
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
  EnableApply(true);
}

void TOLastCombineFeatureForm::FormShow() {
  // Resets what may have changed while the form was hidden: the view lock, the floor height, the
  // moved copy, the contours and the previews. The order matters, since the floor is measured
  // before the previews empty the output, and the copy is rebuilt before they are cut.
  TOFeatureForm::FormShow();
  ShowSkinPanel();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  for (QWidget* top : QApplication::topLevelWidgets())
    for (auto* w : top->findChildren<TAssyFormWindow*>())
      if (&w->Document() == FAssemblyForm) {
        // The measures window sits in the view's lower right corner.
        const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QSize size = FMeasures->frameGeometry().size();
        FMeasures->move(area.right() - size.width() - 3, area.bottom() - size.height() - 3);
      }
  // Unchecking the button in code sends no click, so the view is unlocked here as well.
  if (TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr) view->RotationLocked = false;
  btnLockSketch->setChecked(false);
  btnShowMeasures->setChecked(false);
  FFloorHeight = -9;
  if (FOutputModel && FOutputModel->Vertices.Count > 0) {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    FOutputModel->GetBounds(x0, x1, y0, y1, z0, z1);
    // The floor is at -9 or lower: a lowest point of -12 gives -12, one of -3 gives -9.
    FFloorHeight = std::min(z0, -9.0f);
  }
  ApplyMoveToInputCopy(true, true);
  // Forces new contours, because the input or the toe last may have been edited since the last
  // show.
  FContourSketch->SketchPrimitives->Clear();
  UpdateOutlinePreview(CycleGauge(), 0, 50);
  UpdatePreviewModels(CycleGauge(), 50, 100);
  Redraw();
}

void TOLastCombineFeatureForm::FormHide() {
  if (FOutputModel && FInputModel) {
    FOutputModel->DisplayFlags = FInputModel->DisplayFlags;
    FOutputModel->ColorFlags = FInputModel->DisplayFlags;
    FOutputModel->RenderInvalid = 1;
  }
  TOFeatureForm::FormHide();
  if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm); document && document->GetView())
    document->GetView()->RotationLocked = false;
  FMeasures->hide();
  // With both buttons up, the call below finds no row to show; it restores the plain colours and
  // hides the colour map.
  btnShowDifference1->setChecked(false);
  btnShowDifference2->setChecked(false);
  if (chboxUseDifferenceMaps->isChecked()) ShowDifferenceColours();
}

// ---- Buttons

void TOLastCombineFeatureForm::btnResetClick() {
  // The placement at the start of a drag is reset too, since the next drag multiplies its own move
  // onto it.
  FPlacement = IdentityMatrix4x4f;
  FPlacementAtDragStart = IdentityMatrix4x4f;
  ApplyMoveToInputCopy(true, true);
  ResetBlendArea();
  // Cleared so that the contours are extracted afresh for the outline.
  FContourSketch->SketchPrimitives->Clear();
  UpdateOutlinePreview(CycleGauge(), 0, 50);
  UpdatePreviewModels(CycleGauge(), 50, 100);
  Redraw();
}

void TOLastCombineFeatureForm::btnLockSketchClick() {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view) return;
  if (btnLockSketch->isChecked()) {
    TObjectTransform target;
    // The view turns to the plane of the sketches, after which rotation is held until the button
    // is released.
    ViewTransformForSketch(*view, target, *FContourSketch);
    view->AnimateTransformTo(target, /*Aligned=*/true, 0.5f);
    view->RotationLocked = true;
  } else {
    view->RotationLocked = false;
  }
}

void TOLastCombineFeatureForm::btnShowMeasuresClick() {
  if (btnShowMeasures->isChecked()) btnMoveLastModel->setChecked(false);
  FMeasures->setVisible(btnShowMeasures->isChecked());
}

void TOLastCombineFeatureForm::btnShowDifference1Click(QObject* sender) {
  // At most one map is shown: the button just pressed stays down and the other is lifted. Lifting
  // it in code sends no click, so this handler does not run again.
  if (btnShowDifference1->isChecked() && btnShowDifference2->isChecked())
    (sender == btnShowDifference1 ? btnShowDifference2 : btnShowDifference1)->setChecked(false);
  ShowDifferenceColours();
  if (FOutputModel) {
    FOutputModel->RecalcNormals(nullptr, true, true);
    FOutputModel->RenderInvalid = 1;
  }
  Redraw();
}

// ---- Difference maps

void TOLastCombineFeatureForm::UpdateDifferenceMap(int32_t row, TGauge* gauge, int32_t progressTo,
                                                   int32_t progressFrom) {
  // Measures the output against one last, the moved body for row 0 and the toe last for row 1, and
  // stores a value for each vertex. The end of the progress range comes before its start in the
  // parameters: a call with 90, 80 runs from 80 to 90 and builds the reference up to 85.
  TSysModel* toe = ToeLast();
  if (!FInputModel || !FMovedInput || !FOutputModel || !toe) return;
  TwyDifferenceMapComponentA& map = *wyDifferenceMapComponentA1;
  const int32_t middle = (progressFrom + progressTo) / 2;
  map.GridSize = 1.0f;
  if (map.SetReferenceModel(row == 0 ? FMovedInput.get() : toe, gauge, progressFrom, middle) != 0)
    throw Exception(map.MessageText);
  map.IModel = nullptr;
  map.OModel = FOutputModel;
  map.ProgressGauge = gauge;
  map.ProgressStart = middle;
  map.ProgressEnd = progressTo;
  map.MaxDistance = 200;
  map.SetLimitDistance(200);
  map.Detailed = true;
  const int32_t result = map.Execute();
  // Cleared before the result is checked, so the component keeps no pointer to the output or the
  // gauge even when an exception follows.
  map.OModel = nullptr;
  map.ProgressGauge = nullptr;
  if (result != 0) throw Exception(map.MessageText);
  FOutputModel->ColorFlags = 4;
  // The summary figures and the vertex values take the same factor, so the map and its numbers
  // agree. A distance of 0.4 is kept as 2.
  for (float* f : {&map.MaxAbsDistance, &map.MeanDistance, &map.MeanAbsDistance}) *f *= 5;
  std::vector<float>& values = FDifference[static_cast<size_t>(row)];
  values.clear();
  values.reserve(static_cast<size_t>(FOutputModel->Vertices.Count));
  for (TSysVertex* v : FOutputModel->Vertices) {
    values.push_back(v->Value * 5);
    // The value is cleared after it is stored, so neither map stays behind in the output.
    // ShowDifferenceColours puts back the one chosen.
    v->Value = 0;
  }
}

void TOLastCombineFeatureForm::ShowDifferenceColours() {
  if (!FColorMap || !FOutputModel) return;
  // Row -1 means that no map is wanted and leads to the plain colours below.
  int32_t row = -1;
  if (btnShowDifference1->isChecked())
    row = 0;
  else if (btnShowDifference2->isChecked())
    row = 1;
  if (row >= 0) {
    const std::vector<float>& values = FDifference[static_cast<size_t>(row)];
    // Stored values belong to vertices by position in the list. If the count differs, as with the
    // two-vertex placeholder, they are not those of this mesh and are not copied.
    if (values.size() == static_cast<size_t>(FOutputModel->Vertices.Count)) {
      size_t i = 0;
      for (TSysVertex* v : FOutputModel->Vertices) v->Value = values[i++];
    }
  }
  TColorMapForm& map = *FColorMap;
  map.Model = FOutputModel;
  map.Document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  map.AutoRange = true;
  FOutputModel->RenderInvalid = 1;
  FOutputModel->ColorFlags = row < 0 ? 1 : 4;
  map.Scheme = row < 0 ? 1 : 3;
  map.UpdateModelColors();
  map.setVisible(row >= 0);
}

// ---- Rebuild

void TOLastCombineFeatureForm::Operate(TSysModel& output, TGauge* gauge) {
  // Fills the output from the moved body and works the toe last into it. An invalid band is no
  // exception: the previews and a message appear, and Apply is left as it was.
  TSysModel* toe = ToeLast();
  if (!toe) throw Exception("Output model is NIL");
  if (IsBlendAreaValid()) {
    // Rebuilt here too, so the combine uses the current placement whichever way the rebuild was
    // started.
    ApplyMoveToInputCopy(true, true);
    if (!FMovedInput) throw Exception("Output model is NIL");
    output.Assign(*FMovedInput);
    CombineLasts(output, toe, *Boundary(0), *Boundary(1), gauge, 0, 80);
    if (chboxUseDifferenceMaps->isChecked()) {
      // Both maps are computed after the combine, because they measure its vertices, and they take
      // the last fifth of the gauge.
      UpdateDifferenceMap(0, gauge, 90, 80);
      UpdateDifferenceMap(1, gauge, 100, 90);
      ShowDifferenceColours();
    }
    // The output now matches the settings, so there is nothing to apply until something changes.
    EnableApply(false);
  } else {
    UpdateOutlinePreview(nullptr, 0, 100);
    UpdatePreviewModels(nullptr, 0, 100);
    Redraw();
    ShowMessageWide(kInvalidBlendArea);
  }
  // Set at the end for both branches, so the result has the input's colour.
  if (FInputModel) output.Color = FInputModel->Color;
}

void TOLastCombineFeatureForm::Rebuild() {
  // The steps of a rebuild are run by RunRebuildCycle; this form supplies the error text, the
  // combine itself and a final check that an output exists.
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kLastCombineUnable, ""};
  // Hidden without an input of its own, the form combines the last as it
  // stands in its output.
  cycle.InputCopyWhenHidden = true;
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) { Operate(output, gauge); };
  cycle.AfterFinish = [this] {
    if (!FOutputModel) throw Exception("Output model is NIL");
  };
  RunRebuildCycle(cycle);
}

// ---- Mouse

bool TOLastCombineFeatureForm::PixelRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document || !document->GetView()) return false;
  document->GetMouseRay(x, y, origin, direction);
  // A ray without direction counts as none, so the mouse handlers skip it.
  return VectorLength3f(direction) > 0;
}

// The boundaries come first: a press that the blend sketch takes never reaches the markers. The
// markers can be grabbed only while the move button is down, which is also when they are drawn.
void TOLastCombineFeatureForm::PressAtRay(TMouseButton button, TShiftState shift, const TVector3f& origin,
                                          const TVector3f& direction) {
  if (FBlendSketch->MouseDown(button, shift, origin, direction)) {
    EnableApply(true);
    Redraw();
    return;
  }
  if (!btnMoveLastModel->isChecked()) return;
  if (GrabUserControlledPoint(FMoveMarker, button, shift, origin, direction)) {
    FTranslating = true;
    EnableApply(true);
    Redraw();
    // The marker's place at the press is the zero point from which the whole drag is measured.
    FMoveStart = FMoveMarker.Position;
  } else if (GrabUserControlledPoint(FRotateMarker, button, shift, origin, direction)) {
    FRotating = true;
    EnableApply(true);
    Redraw();
    FRotateStart = FRotateMarker.Position;
  }
}

bool TOLastCombineFeatureForm::MoveAtRay(TShiftState shift, const TVector3f& origin, const TVector3f& direction) {
  if (FBlendSketch->MouseMove(shift, origin, direction)) {
    // During the drag only the outline follows. The flag makes ReleaseAtRay cut the previews
    // again.
    UpdateOutlinePreview(nullptr, 0, 100);
    FSketchDragged = true;
    EnableApply(true);
  } else if (FTranslating &&
             DragUserControlledPointInPlane(FMoveMarker, origin, direction, FPlanePoint, FPlaneNormal)) {
    // Measured from the start of the drag, not from the last mouse move. With a start at X 10,
    // positions 13 and then 15 give shifts of 3 and then 5, which do not add up.
    const TVector3f t = VectorSub3f(FMoveMarker.Position, FMoveStart);
    const TMatrix4x4f move = TranslationMatrix4x4f(t.X, t.Y, t.Z);
    if (FPreview1) {
      if (!FPreview1->Transform) FPreview1->Transform = std::make_unique<TObjectTransform>();
      // The preview was cut from the body as placed before this drag, so it gets the drag's own
      // move and not the whole placement.
      FPreview1->Transform->SetFromMatrix(move, /*Transpose=*/false);
    }
    // The new move stands on the left and so acts after the earlier placement. Multiplying onto
    // the placement from the drag's start keeps repeated mouse moves from piling up.
    FPlacement = MatrixMultiply4x4f(move, FPlacementAtDragStart);
    UpdateOutlinePreview(nullptr, 0, 100);
    EnableApply(true);
  } else if (FRotating && DragUserControlledPointOnCircle(FRotateMarker, origin, direction, FRotationCentre,
                                                          FRotationAxis, FRotationRadius)) {
    const TVector3f q = FRotationCentre;
    // Both directions run from the rotation centre and have unit length, so only the angle between
    // them counts.
    const TVector3f from = VectorNormalize3f(VectorSub3f(FRotateStart, q));
    const TVector3f to = VectorNormalize3f(VectorSub3f(FRotateMarker.Position, q));
    // Read from right to left: the centre is brought to the origin, the turn is made, and the
    // centre is put back. The centre itself therefore stays in place.
    const TMatrix4x4f turn = MatrixMultiply4x4f(
        MatrixMultiply4x4f(TranslationMatrix4x4f(q.X, q.Y, q.Z), RotationBetweenVectors4x4f(to, from)),
        TranslationMatrix4x4f(-q.X, -q.Y, -q.Z));
    if (FPreview1) {
      if (!FPreview1->Transform) FPreview1->Transform = std::make_unique<TObjectTransform>();
      FPreview1->Transform->SetFromMatrix(turn, /*Transpose=*/false);
    }
    FPlacement = MatrixMultiply4x4f(turn, FPlacementAtDragStart);
    UpdateOutlinePreview(nullptr, 0, 100);
    EnableApply(true);
  } else {
    return false;
  }
  Redraw();
  return true;
}

bool TOLastCombineFeatureForm::ReleaseAtRay(TMouseButton button, TShiftState shift, const TVector3f& origin,
                                            const TVector3f& direction) {
  // The flag catches a release that the sketch does not report as its own after a boundary was
  // dragged; the previews would otherwise keep the old cut.
  if (FBlendSketch->MouseUp(button, shift, origin, direction) || FSketchDragged) {
    UpdateOutlinePreview(nullptr, 0, 100);
    UpdatePreviewModels(nullptr, 0, 100);
    FSketchDragged = false;
    Redraw();
    return true;
  }
  if (FTranslating && ReleaseUserControlledPoint(FMoveMarker)) {
    const TVector3f t = VectorSub3f(FMoveMarker.Position, FMoveStart);
    // The rotation centre and its marker travel with the last, so a later turn still goes about
    // the same spot on it.
    FRotationCentre = VectorAdd3f(FRotationCentre, t);
    FRotateMarker.Position = VectorAdd3f(FRotateMarker.Position, t);
    FTranslating = false;
  } else if (FRotating && ReleaseUserControlledPoint(FRotateMarker)) {
    FRotating = false;
  } else {
    return false;
  }
  // The finished placement becomes the base of the next drag.
  FPlacementAtDragStart = FPlacement;
  // The drag's transform goes, because the copy rebuilt below already contains the move and the
  // preview would otherwise show it twice.
  if (FPreview1 && FPreview1->Transform) FPreview1->Transform.reset();
  // Must come before UpdatePreviewModels, which cuts this copy.
  ApplyMoveToInputCopy(true, false);
  UpdateOutlinePreview(nullptr, 0, 100);
  UpdatePreviewModels(nullptr, 0, 100);
  Redraw();
  return true;
}

void TOLastCombineFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin{}, direction{};
  if (PixelRay(x, y, origin, direction)) PressAtRay(button, shift, origin, direction);
}

bool TOLastCombineFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::FreeMouseMove(shift, x, y);
  TVector3f origin{}, direction{};
  if (PixelRay(x, y, origin, direction)) MoveAtRay(shift, origin, direction);
  // False is returned even when a drag was handled; the result of MoveAtRay is not passed on.
  return false;
}

void TOLastCombineFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  TVector3f origin{}, direction{};
  if (PixelRay(x, y, origin, direction)) ReleaseAtRay(button, shift, origin, direction);
}

// ---- Drawing

TVector3f TOLastCombineFeatureForm::PlaneNormalForView(const TVector3f& d) {
  // Picks the axis plane that most nearly faces the view, so a drag in it follows the mouse well.
  // A view along (0.5, 0.5, -0.7) gives the Z normal; on a tie X goes before Y and Y before Z.
  const float ax = std::fabs(d.X), ay = std::fabs(d.Y), az = std::fabs(d.Z);
  if (ax >= ay && ax >= az) return {1, 0, 0};
  if (ay >= az) return {0, 1, 0};
  return {0, 0, 1};
}

void TOLastCombineFeatureForm::DrawBlendCurtain(const T2DPrimitivePolyLine& boundary) const {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  const std::vector<TVector3f>& p = boundary.Points();
  // The curtain hangs from the sketch plane to one unit below the floor: with the floor at -9 it
  // runs from 10 to -10.
  const float top = kLastCombineSketchHeight, floor = FFloorHeight - 1;
  // Written as i + 1 < size so that an empty line, with its unsigned size of 0, draws nothing.
  for (size_t i = 0; i + 1 < p.size(); ++i)
    DrawParallelogram3D({p[i].X, p[i].Y, top}, {p[i + 1].X, p[i + 1].Y, floor}, {p[i + 1].X, p[i + 1].Y, top},
                        kLastCombineCurtain);
}

namespace {

void LastCombineArrows(const TVector3f& from, const TVector3f& d) {
  // The arrow starts 1.5 from the marker's centre, clear of its radius of 0.8, and ends at 3.
  DrawArrow3D(VectorAdd3f(from, VectorScale3f(d, 1.5f)), VectorAdd3f(from, VectorScale3f(d, 3)), kLastCombineGrey,
              kLastCombineGrey, 90, 0.7f, 0.3f);
}

}  // namespace

void TOLastCombineFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  // Drawing is called once for solid and once for transparent things, and a mode other than 0 is
  // the transparent pass.
  const bool transparentPass = mode != 0;
  TVector3f viewDirection{0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(viewDirection);
  // An output with facets is a finished combine, so the previews are drawn only while the
  // placeholder stands in.
  if (FOutputModel && FOutputModel->Facets.Count == 0) {
    const uint8_t transparency = FOutputModel->TransparencyLevel;
    const bool shaded = document && document->Shell && document->Shell->ShadedDown();
    // The previews take the output's transparency and are drawn in the pass that fits it, not in
    // both.
    if ((transparency != 0) == transparentPass)
      for (TSysModel* preview : {FPreview1.get(), FPreview2.get()})
        if (preview) {
          preview->TransparencyLevel = transparency;
          DrawSysModel(preview, viewDirection, static_cast<uint8_t>(transparentPass), false, 1, nullptr, shaded, 1);
        }
  }
  const T2DPrimitivePolyLine* first = Boundary(0);
  const T2DPrimitivePolyLine* second = Boundary(1);
  if (transparentPass) {
    if (LastCombinePolyLineCount(*FBlendSketch) > 1 && first && second) {
      DrawBlendCurtain(*first);
      DrawBlendCurtain(*second);
    }
    // The curtains are the last transparent items; markers, lines and sketches belong to the solid
    // pass.
    return;
  }
  // The drag plane follows the view except while the last is being moved. Changing it in mid-drag
  // would make the marker jump.
  if (!FTranslating) {
    const TVector3f n = PlaneNormalForView(viewDirection);
    if (n.X != FPlaneNormal.X || n.Y != FPlaneNormal.Y || n.Z != FPlaneNormal.Z) {
      FPlaneNormal = n;
      FPlanePoint = FMoveMarker.Position;
    }
  }
  if (btnMoveLastModel->isChecked()) {
    FMoveMarker.Draw();
    glDisable(GL_CULL_FACE);
    // The first arrow direction is X, or Y when the plane's normal is X, and the second is at
    // right angles to it. All four arrows thus lie in the drag plane: a Z normal gives arrows
    // along X and Y both ways.
    const TVector3f d = FPlaneNormal.X != 1 ? TVector3f{1, 0, 0} : TVector3f{0, 1, 0};
    const TVector3f dn = VectorCross3f(d, FPlaneNormal);
    for (const TVector3f& dir : {d, VectorScale3f(d, -1), dn, VectorScale3f(dn, -1)})
      LastCombineArrows(FMoveMarker.Position, dir);
    glEnable(GL_CULL_FACE);
    FRotateMarker.Draw();
    glDisable(GL_CULL_FACE);
    // The tangent of the turning circle in plan: a marker at (1, 0, 0) from the centre gives (0,
    // -1, 0), and the two arrows point both ways along it.
    const TVector3f r =
        VectorCross3f(VectorNormalize3f(VectorSub3f(FRotateMarker.Position, FRotationCentre)), {0, 0, 1});
    LastCombineArrows(FRotateMarker.Position, r);
    LastCombineArrows(FRotateMarker.Position, VectorScale3f(r, -1));
    glEnable(GL_CULL_FACE);
  }
  const TVector3f none{0, 0, 0};
  FBlendSketch->Draw(none, false, true, 0);
  FBlendSketch->DrawHandles(none, 0, true, false);
  // The same boundaries are drawn again at the foot of the curtains by lowering the sketch for one
  // call. The origin must be put back at once, because the mouse handling works on this sketch.
  FBlendSketch->PlaneOrigin = {0, 0, FFloorHeight - 1};
  FBlendSketch->Draw(none, false, true, 0);
  FBlendSketch->PlaneOrigin = {0, 0, kLastCombineSketchHeight};
  FOutlineSketch->Draw(none, false, true, 0);
  if (!first || !second) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glColor3f(0, 0, 0);
  // OpenGL refuses a line width of 0, so at least 1 is used.
  glLineWidth(std::max(1.0f, first->GetDrawLineWidth()));
  // Each boundary point gives one upright line, from the sketch plane to the foot of the curtain.
  glBegin(GL_LINES);
  for (const T2DPrimitivePolyLine* b : {first, second})
    for (const TVector3f& p : b->Points()) {
      glVertex3f(p.X, p.Y, kLastCombineSketchHeight);
      glVertex3f(p.X, p.Y, FFloorHeight - 1);
    }
  glEnd();
}

// ---- Language

void TOLastCombineFeatureForm::UpdateLanguage() {
  TOFeatureForm::UpdateLanguage();
  // Changes the texts in place, so the chosen template stays selected. The index links each text
  // to its template in ComboBoxTemplateChange.
  for (int i = 0; i < 2; ++i)
    ComboBoxTemplate->setItemText(i, QString::fromStdString(BrenmarkText(FAssemblyForm, kLastCombineTemplates[i])));
}

void TOLastCombineFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  for (const char* text : kLastCombineTemplates) RegisterBrenmarkText(FAssemblyForm, text, filter);
}

// ---- The boundaries of the tree file

void TOLastCombineFeatureForm::WriteBoundaries(TStream& stream) const {
  // Always two records, in the order in which ReadBoundaries takes them.
  for (int32_t i = 0; i < 2; ++i) {
    const T2DPrimitivePolyLine* line = Boundary(i);
    // A sketch without two boundaries (a template that found none) stores
    // empty ones, so that the record keeps its shape.
    T2DPrimitivePolyLine empty;
    LastCombineWritePolyLine(stream, line ? *line : empty);
  }
}

void TOLastCombineFeatureForm::ReadBoundaries(TStream& stream) {
  // The default boundaries from the constructor give way to the stored ones.
  FBlendSketch->SketchPrimitives->Clear();
  for (int32_t i = 0; i < 2; ++i) {
    std::unique_ptr<T2DPrimitivePolyLine> line = LastCombineReadPolyLine(stream);
    // A record of another format has been skipped by the reader, so the following one can still be
    // read.
    if (!line) continue;
    // The list gives what it adds its own area; the stored one holds.
    const float w = line->GetAreaWidth(), h = line->GetAreaHeight();
    T2DPrimitive* added = FBlendSketch->SketchPrimitives->Add(std::move(line));
    // Has to follow Add, which sets an area of its own.
    added->SetAreaWidth(w);
    added->SetAreaHeight(h);
  }
}

// ---- The tree-file record: the component-state stream, then the two
// boundaries (version 3), eight points (version 2) or nothing (version 1).

namespace {

TOLastCombineFeatureForm* LastCombineFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOLastCombineFeatureForm*>(item.GetData());
}

// Starts from the common component-state record, whose last argument restores the toe link, and
// replaces its writing and reading to handle the boundaries behind the state.
TTreeFileKindHandler LastCombineRecord() {
  TTreeFileKindHandler record = ComponentStateRecord(
      afOLastCombine, 3, [](TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks&) {
        TOLastCombineFeatureForm* form = LastCombineFormOf(item);
        if (!form) return;
        // Read before ClearToeLast, which sets the saved reference to 0.
        const int64_t reference = form->refToeLastModel_SAVEREF;
        form->ClearToeLast();
        // Zero or less means no link was stored, and the upper limit keeps the cast to 32 bits
        // exact.
        if (reference > 0 && reference <= INT32_MAX)
          form->AddFeatureLink(context.ItemAt(static_cast<int32_t>(reference)));
      });
  record.Write = LastFormRecordWithTail(
                     afOLastCombine, 3,
                     [](QWidget& form, TStream& stream) {
                       if (auto* f = dynamic_cast<TOLastCombineFeatureForm*>(&form)) f->WriteBoundaries(stream);
                     },
                     [](QWidget&, TStream&) {})
                     .Write;
  record.Read = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOLastCombineFeatureForm* form = LastCombineFormOf(item);
    ReadWithFormLoading(form, [&] {
      // A record shorter than its data offset has no state to read, so the form keeps its
      // defaults.
      if (!form || stream.GetSize() < context.DataOffset()) return;
      const uint16_t version = FixedRecordVersion(stream);
      if (version < 1 || version > 3) return;
      stream.SetPosition(context.DataOffset());
      // Leaves the stream behind the component state, which is where the boundaries or the old
      // points begin.
      ReadComponentState(*form, stream);
      if (version == 3) {
        form->ReadBoundaries(stream);
      } else if (version == 2 && stream.Remaining() >= 64) {
        uint8_t b[64];
        stream.ReadBuffer(b, sizeof b);
        std::array<TVector2f, 8> points{};
        // Each point takes 8 bytes, X before Y, so point 3 is read at 24 and 28.
        for (size_t i = 0; i < 8; ++i) points[i] = {LastCombineF32At(b + 8 * i), LastCombineF32At(b + 8 * i + 4)};
        form->SetOldBlendLines(points);
      }
    });
  };
  return record;
}

}  // namespace

// Makes the class known for creating forms and its record known to the tree file. Both are needed
// for a saved document to bring the form back.
void RegisterLastCombineForm() {
  RegisterFeatureClass("TOLastCombineFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastCombineFeatureForm>(document); });
  RegisterTreeFileKind(afOLastCombine, LastCombineRecord());
}

namespace {
// Initialising this constant runs the registration when the program is loaded, without a call from
// elsewhere.
const bool kOLastCombineFeatureFormRegistered = (RegisterLastCombineForm(), true);
}  // namespace
