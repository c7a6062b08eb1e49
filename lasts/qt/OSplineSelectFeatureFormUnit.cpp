/*
 * Narrows the splines of the output model with a list of regions, a region being four corner
 * points with a direction at each. Regions come from two mouse presses in the view, from a default
 * placement computed on a linked model, or from the tree file. Handlers change the list first,
 * then call Rebuild, which applies it to the output's splines, and then Redraw. The compact panels
 * of some editions carry second copies of the buttons and the placement combo, wired to the same
 * handlers. The tree-file record stores the component state followed by the regions, and the code
 * at the end registers the form and that record.
 */
#include "lasts/qt/OSplineSelectFeatureFormUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/LastFormRecordUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"
#include "view/GLOverlayDrawing.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOSplineSelectFeatureForm);

namespace {

constexpr int32_t kSplineSelectLastCombineEdition = 19;
constexpr int32_t kSplineSelectStdCompareEdition = 21;
constexpr int32_t kSplineSelectStdPrepareEdition = 22;
// Written after the size in the region list; ReadRegions takes entries only from a list with this
// same number.
constexpr int32_t kSplineSelectRegionFormat = 1;
// One stored region: eight vectors of three 4-byte floats, 8 * 12 = 96. It must change together
// with the loops in WriteRegions and ReadRegions.
constexpr int32_t kSplineSelectRegionBytes = 96;
// Three 4-byte integers come before the entries: total size, format and count.
constexpr int32_t kSplineSelectListHead = 12;
constexpr TColor kSplineSelectRectangleColour = 255;

QWidget* SplineSelectPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  return panel;
}

// Writes the lowest byte first whatever the machine's own byte order, so 300 becomes the bytes 44,
// 1, 0, 0. The shift works on an unsigned copy, which keeps negative values well defined.
// SplineSelectI32At is the exact inverse.
void SplineSelectPutI32(TStream& stream, int32_t value) {
  uint8_t b[4];
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  stream.WriteBuffer(b, 4);
}

// Stores the bit pattern of the floats, not a rounded text or integer form, so a region reads back
// exactly as it was written.
void SplineSelectPutVector(TStream& stream, const TVector3f& v) {
  for (const float f : {v.X, v.Y, v.Z}) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    SplineSelectPutI32(stream, static_cast<int32_t>(bits));
  }
}

int32_t SplineSelectI32At(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

// Expects 12 readable bytes at p, in the order X, Y, Z; the caller checks the length.
TVector3f SplineSelectVectorAt(const uint8_t* p) {
  float f[3];
  for (int i = 0; i < 3; ++i) {
    const auto bits = static_cast<uint32_t>(SplineSelectI32At(p + 4 * i));
    std::memcpy(&f[i], &bits, 4);
  }
  return {f[0], f[1], f[2]};
}

}  // namespace

// Builds the ordinary settings and both compact panels at once; ShowSkinPanel later decides which
// of them is visible. Nothing is computed here, as the first Rebuild comes from FormShow or a
// handler.
TOSplineSelectFeatureForm::TOSplineSelectFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Spline select"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  settings->addWidget(NewLabel(p, "Label1", "Last model to be used for default placement"));
  ListBoxDefaultModel = NewLinkListBox(p, "ListBoxDefaultModel", 24);
  settings->addWidget(ListBoxDefaultModel);
  settings->addWidget(NewLabel(p, "Label2", "Default placement"));
  // The item order matters: ComboBoxDefaultPlacementChange tests for index 1 to run the default
  // placement.
  ComboBoxDefaultPlacement = NewComboBox(p, "ComboBoxDefaultPlacement", {"<None>", "Grading registration"}, 0);
  settings->addWidget(ComboBoxDefaultPlacement);
  auto* buttons = new QHBoxLayout;
  btnClear = NewButton(p, "btnClear", "Clear", nullptr);
  btnUndo = NewButton(p, "btnUndo", "Undo", nullptr);
  buttons->addWidget(btnClear);
  buttons->addWidget(btnUndo);
  settings->addLayout(buttons);
  settings->addStretch(1);

  // The editions' compact panels.
  PanelSorvikStdCompareSkin = SplineSelectPanel(this, "PanelSorvikStdCompareSkin");
  auto* stdPanel = new QGridLayout(PanelSorvikStdCompareSkin);
  ImageStdCompare = new QLabel(PanelSorvikStdCompareSkin);
  ImageStdCompare->setObjectName(QStringLiteral("ImageStdCompare"));
  stdPanel->addWidget(ImageStdCompare, 0, 0, 1, 2);
  Button1 = NewButton(PanelSorvikStdCompareSkin, "Button1", "Clear", nullptr);
  Button2 = NewButton(PanelSorvikStdCompareSkin, "Button2", "Undo", nullptr);
  stdPanel->addWidget(Button1, 1, 0);
  stdPanel->addWidget(Button2, 1, 1);
  panelSorvikLastCombineSkin = SplineSelectPanel(this, "panelSorvikLastCombineSkin");
  auto* combine = new QGridLayout(panelSorvikLastCombineSkin);
  ImageLastCombine = new QLabel(panelSorvikLastCombineSkin);
  ImageLastCombine->setObjectName(QStringLiteral("ImageLastCombine"));
  combine->addWidget(ImageLastCombine, 0, 0, 1, 2);
  combine->addWidget(NewLabel(panelSorvikLastCombineSkin, "Label3", "Template", "!Brenmark_OSplineSelect_Template"), 1,
                     0);
  // The texts differ from those of ComboBoxDefaultPlacement, but the index is copied across, so
  // both combos need the same number of items with the same meaning by position.
  ComboBox1 = NewComboBox(panelSorvikLastCombineSkin, "ComboBox1", {"<None>", "Align shank"}, 0);
  ComboBox1->setWhatsThis(QStringLiteral("!Brenmark_OSplineSelect_Template"));
  combine->addWidget(ComboBox1, 1, 1);
  Button3 = NewButton(panelSorvikLastCombineSkin, "Button3", "Clear", "!Brenmark_OSplineSelect_Clear");
  Button4 = NewButton(panelSorvikLastCombineSkin, "Button4", "Undo", "!Brenmark_OSplineSelect_Undo");
  combine->addWidget(Button3, 2, 0);
  combine->addWidget(Button4, 2, 1);
  if (QLayout* frame = layout()) {
    frame->addWidget(PanelSorvikStdCompareSkin);
    frame->addWidget(panelSorvikLastCombineSkin);
  }
  // Both panels stay hidden until the form is shown, because the choice depends on the edition and
  // needs a document.
  PanelSorvikStdCompareSkin->hide();
  panelSorvikLastCombineSkin->hide();

  for (QPushButton* b : {btnClear, Button1, Button3})
    connect(b, &QPushButton::clicked, this, [this] { btnClearClick(); });
  for (QPushButton* b : {btnUndo, Button2, Button4})
    connect(b, &QPushButton::clicked, this, [this] { btnUndoClick(); });
  // Activated, not index-changed: the handler copies one combo's index into
  // the other, which must not run it again.
  connect(ComboBoxDefaultPlacement, &QComboBox::activated, this,
          [this] { ComboBoxDefaultPlacementChange(ComboBoxDefaultPlacement); });
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBoxDefaultPlacementChange(ComboBox1); });
}

TOSplineSelectFeatureForm::~TOSplineSelectFeatureForm() = default;

// Does nothing while the form has no document, so handlers can call it unconditionally.
void TOSplineSelectFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- The default model

TFeatureTreeItem* TOSplineSelectFeatureForm::DefaultModelItem() const {
  return LiveLinkItem(FAssemblyForm, FDefaultModel);
}

// Drops the link, its list entry and the stored reference together, so the three never disagree.
// The regions stay, even those that a default placement derived from this model.
void TOSplineSelectFeatureForm::ClearDefaultModel() {
  DropFormLink(FAssemblyForm, FDefaultModel, FTreeItem);
  ListBoxDefaultModel->clear();
  refDefaultModel_SAVEREF = 0;
}

// Accepts only a tree item that has data and is of kind afPModel; anything else leaves the present
// link untouched. The old link goes first, so the list box shows one model at most. Linking alone
// places no regions: that waits for a choice in the placement combo.
void TOSplineSelectFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || TAssyForm::KindOf(item) != afPModel) return;
  ClearDefaultModel();
  SetFormLink(FDefaultModel, item, FTreeItem);
  refDefaultModel_SAVEREF = FeatureRefValue(item->GetData());
  ListBoxDefaultModel->addItem(QString::fromStdString(item->GetText()));
}

// ---- Handlers

void TOSplineSelectFeatureForm::btnClearClick() {
  FRegions.Clear();
  Rebuild();
  Redraw();
}

// Takes one entry off the end of the list per click and does nothing on an empty list. Remove only
// unlinks the entry, so it is deleted here. A default placement that added two regions therefore
// needs two clicks to undo.
void TOSplineSelectFeatureForm::btnUndoClick() {
  TniSplineSelectEntry* last = FRegions.Last;
  if (!last) return;
  FRegions.Remove(last);
  delete last;
  Rebuild();
  Redraw();
}

// Brings the compact panel's choice into the main combo, then acts on the main combo alone. Index
// 0 places nothing and keeps the existing regions. Since activated also fires when the same item
// is picked again, choosing index 1 once more repeats the placement.
void TOSplineSelectFeatureForm::ComboBoxDefaultPlacementChange(QComboBox* sender) {
  if (sender == ComboBox1) ComboBoxDefaultPlacement->setCurrentIndex(ComboBox1->currentIndex());
  if (ComboBoxDefaultPlacement->currentIndex() == 1) DefaultPlacement();
  Rebuild();
  Redraw();
}

// Replaces the regions by up to two computed ones, using the two feather ends t and h of the
// linked model and its bounds. All directions are +Z, so the X and Y of the corners alone give the
// outlines seen along Z.
void TOSplineSelectFeatureForm::DefaultPlacement() {
  TFeatureTreeItem* item = DefaultModelItem();
  TSysModel* model = item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
  TVector3f t{}, h{};
  if (!model || !GetInnerFeatherEnds(model, t, h)) return;
  // Cleared only once the model and both ends are known; a failed placement keeps the regions the
  // user already has.
  FRegions.Clear();
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  model->GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  const TVector3f th = VectorSub3f(t, h);
  const float length = VectorLength3f(th);
  // Sets how far the first region reaches beyond h. With a length of 266.4, b = (40 - 1) * 0.5 =
  // 19.5: the region then ends at h.Y + 19.5 in Y and at h.X + 19.5 * u.X in X.
  const float b = (length / 6.66f - 1) * 0.5f;
  const TVector3f u = VectorNormalize3f(th);
  const TVector3f up{0, 0, 1};
  // A rectangle from just outside the model's minimum X and Y, by 0.6, up to the limits set by b.
  // The corners run round the outline in order.
  FRegions.AddRegion({minX - 0.6f, h.Y + b, -1000}, up, {h.X + b * u.X, h.Y + b, -1000}, up,
                     {h.X + b * u.X, minY - 0.6f, -1000}, up, {minX - 0.6f, minY - 0.6f, -1000}, up);
  // A point 74.16 % of the way from h to t. With h.X = 0 and t.X = 200, m.X is 148.32; only this X
  // is used below.
  const TVector3f m = VectorAdd3f(h, VectorScale3f(th, 0.7416f));
  TVector3f g{};
  // Shoots a line along +Y at that X and Z = 0. On a hit, the second region is a strip 1 wide in
  // X, from 0.6 above the hit down to 0.6 below the model's minimum Y. Without a hit the first
  // region stands alone.
  if (IntersectLineWithModel(*model, {m.X, -1000, 0}, {0, 1, 0}, g))
    FRegions.AddRegion({g.X, g.Y + 0.6f, g.Z}, up, {g.X + 1, g.Y + 0.6f, -1000}, up, {g.X + 1, minY - 0.6f, 0}, up,
                       {g.X, minY - 0.6f, -1000}, up);
}

// ---- The view

bool TOSplineSelectFeatureForm::PixelRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  // Fails without a document that has a view, leaving both outputs as they were, and also when the
  // ray comes back with zero length. Callers must test the result before using the ray.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document || !document->GetView()) return false;
  document->GetMouseRay(x, y, origin, direction);
  return VectorLength3f(direction) > 0;
}

// A rectangle takes two presses, not a drag: the first fixes one corner and sets FPending, the
// second fixes the opposite corner and adds the region. In between, FreeMouseMove moves the second
// corner.
void TOSplineSelectFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (!shift.Contains(ssLeft)) return;
  if (!FPending) {
    FX1 = FX2 = x;
    FY1 = FY2 = y;
    FPending = true;
    return;
  }
  FX2 = x;
  FY2 = y;
  // Goes round the rectangle, so neighbouring entries share an edge. Presses at (10, 20) and (110,
  // 80) give (10, 20), (10, 80), (110, 80), (110, 20). OpenGLDraw uses the same order.
  const int32_t corners[4][2] = {{FX1, FY1}, {FX1, FY2}, {FX2, FY2}, {FX2, FY1}};
  TVector3f p[4]{}, d[4]{};
  bool rays = true;
  for (int i = 0; i < 4; ++i) rays = PixelRay(corners[i][0], corners[i][1], p[i], d[i]) && rays;
  // Reset before the rays are checked, so a failed ray abandons the rectangle and the next press
  // starts a new one.
  FPending = false;
  if (!rays) return;
  FRegions.AddRegion(p[0], d[0], p[1], d[1], p[2], d[2], p[3], d[3]);
  Rebuild();
  Redraw();
}

void TOSplineSelectFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
}

// Tracks the pointer at all times but redraws only while a rectangle is open; the first press
// overwrites whatever was tracked before it.
bool TOSplineSelectFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::FreeMouseMove(shift, x, y);
  FX2 = x;
  FY2 = y;
  if (FPending) Redraw();
  return false;
}

// Draws the open rectangle after the base class has drawn. The corners are kept in pixels and
// turned into rays again on every draw, so the outline stays at the same place on the screen if
// the view changes between the presses.
void TOSplineSelectFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!FPending || !document || !document->GetView()) return;
  const int32_t corners[4][2] = {{FX1, FY1}, {FX1, FY2}, {FX2, FY2}, {FX2, FY1}};
  TVector3f q[4]{};
  for (int i = 0; i < 4; ++i) {
    TVector3f origin{}, direction{};
    if (!PixelRay(corners[i][0], corners[i][1], origin, direction)) return;
    // One direction length along the ray from its origin, which gives a point in space that
    // projects onto the corner's pixel.
    q[i] = VectorAdd3f(origin, direction);
  }
  // The modulo joins corner 3 back to corner 0 and closes the outline.
  for (int i = 0; i < 4; ++i)
    GLDrawLineInFront(q[i], q[(i + 1) % 4], kSplineSelectRectangleColour, 1, *document->GetView());
}

// ---- Rebuild

void TOSplineSelectFeatureForm::Rebuild() {
  // Only describes the work; RunRebuildCycle at the end carries it out. The regions are applied to
  // the splines of the cycle's output model, so the list itself can be edited and applied again.
  // An output without splines passes through unchanged.
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to select spline (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    if (output.Splines) FRegions.ApplyToModel(*output.Splines);
  };
  cycle.AfterFinish = [this] {
    // A cycle that ends without an output model is turned into an exception here, so it does not
    // pass as a success.
    if (!FOutputModel) throw Exception("Output model is NIL");
  };
  RunRebuildCycle(cycle);
}

// ---- Showing

void TOSplineSelectFeatureForm::ShowSkinPanel() {
  // Both panels are hidden first, so showing the form again cannot leave two visible. Editions
  // without a panel return further down with the ordinary settings and buttons untouched.
  PanelSorvikStdCompareSkin->hide();
  panelSorvikLastCombineSkin->hide();
  if (!FAssemblyForm) return;
  const int32_t edition = LastFormEdition();
  QWidget* panel = nullptr;
  if (edition == kSplineSelectStdCompareEdition || edition == kSplineSelectStdPrepareEdition) {
    panel = PanelSorvikStdCompareSkin;
    ShowPictureFile(ImageStdCompare, NativePath(GetApplicationDir() + "images\\BrenmarkStdPrepare\\SplineSelect.bmp"));
  } else if (edition == kSplineSelectLastCombineEdition) {
    panel = panelSorvikLastCombineSkin;
    ShowPictureFile(ImageLastCombine,
                    NativePath(GetApplicationDir() + "images\\BrenmarkCombine\\LastRegisterSelect.bmp"));
  }
  if (!panel) return;
  // The compact panel takes the place of the tabs and the OK, Cancel and Apply buttons. Hiding
  // them before adjustSize lets the form shrink to the panel, and it is placed after that.
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply})
    if (w) w->hide();
  panel->show();
  panel->raise();
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
}

// The panel is settled before the rebuild, and the view is redrawn last so that it shows the
// rebuilt output.
void TOSplineSelectFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ShowSkinPanel();
  Rebuild();
  Redraw();
}

// ---- The region list of the tree file

void TOSplineSelectFeatureForm::WriteRegions(TStream& stream) const {
  const int64_t start = stream.GetPosition();
  SplineSelectPutI32(stream, 0);
  SplineSelectPutI32(stream, kSplineSelectRegionFormat);
  SplineSelectPutI32(stream, FRegions.Count);
  for (const TniSplineSelectEntry* e = FRegions.First; e; e = e->Next) {
    // Points first, then directions, the order in which ReadRegions fills its fields.
    for (const TVector3f* v : {&e->P0, &e->P1, &e->P2, &e->P3}) SplineSelectPutVector(stream, *v);
    for (const TVector3f* v : {&e->D0, &e->D1, &e->D2, &e->D3}) SplineSelectPutVector(stream, *v);
  }
  const int64_t end = stream.GetPosition();
  // Goes back to fill in the size, which counts the 12 header bytes too: two regions give 12 + 2 *
  // 96 = 204. The position then returns to the end, so that later writes do not land on the
  // entries.
  stream.SetPosition(start);
  SplineSelectPutI32(stream, static_cast<int32_t>(end - start));
  stream.SetPosition(end);
}

// Replaces the list with the stored one. Whatever the header says, the stream is left at the end
// of the list or of the record. An unfamiliar format or an impossible count leaves the list empty.
void TOSplineSelectFeatureForm::ReadRegions(TStream& stream) {
  FRegions.Clear();
  const int64_t start = stream.GetPosition();
  const int64_t remaining = stream.GetSize() - start;
  uint8_t head[kSplineSelectListHead];
  // Too short for a header: the rest is skipped and the list stays empty.
  if (remaining < kSplineSelectListHead) {
    stream.SetPosition(stream.GetSize());
    return;
  }
  stream.ReadBuffer(head, sizeof head);
  const int64_t size = SplineSelectI32At(head);
  // A size that the record cannot hold ends the list, unread, at the
  // record's end.
  const bool sized = size >= kSplineSelectListHead && size <= remaining;
  const int64_t end = sized ? start + size : stream.GetSize();
  const int32_t format = SplineSelectI32At(head + 4);
  const int64_t count = SplineSelectI32At(head + 8);
  // The count is checked by dividing the space, before any entry is read. A size of 204 leaves
  // (204 - 12) / 96 = 2 entries, so a count of 3 is refused. Spare bytes after a smaller count are
  // skipped by the final SetPosition.
  if (sized && format == kSplineSelectRegionFormat && count > 0 &&
      count <= (end - start - kSplineSelectListHead) / kSplineSelectRegionBytes) {
    uint8_t entry[kSplineSelectRegionBytes];
    for (int64_t i = 0; i < count; ++i) {
      stream.ReadBuffer(entry, sizeof entry);
      auto region = std::make_unique<TniSplineSelectEntry>();
      TVector3f* fields[8] = {&region->P0, &region->P1, &region->P2, &region->P3,
                              &region->D0, &region->D1, &region->D2, &region->D3};
      for (int k = 0; k < 8; ++k) *fields[k] = SplineSelectVectorAt(entry + 12 * k);
      // The list takes over the entry; until this call the unique_ptr frees it if something
      // throws.
      FRegions.Append(region.release());
    }
  }
  stream.SetPosition(end);
}

// ---- The tree-file record: the component-state stream, then the regions.

namespace {

TOSplineSelectFeatureForm* SplineSelectFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOSplineSelectFeatureForm*>(item.GetData());
}

// Starts from the plain component-state record and replaces its Write and Read, so that regions
// follow the state. The link callback stays with the base record.
TTreeFileKindHandler SplineSelectRecord() {
  const TTreeFileKindHandler state = ComponentStateRecord(
      afOSplineSelect, 2, [](TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks&) {
        TOSplineSelectFeatureForm* form = SplineSelectFormOf(item);
        if (!form) return;
        // Copied first because ClearDefaultModel zeroes the field. After a read it holds a tree
        // position, which AddFeatureLink turns back into a live link and a current reference.
        const int64_t reference = form->refDefaultModel_SAVEREF;
        form->ClearDefaultModel();
        // The range is tested before the cast to 32 bits; zero means no link.
        if (reference > 0 && reference <= INT32_MAX)
          form->AddFeatureLink(context.ItemAt(static_cast<int32_t>(reference)));
      });
  TTreeFileKindHandler record = state;
  // Only Write is taken from this record, so its reading part can be empty: Read is set separately
  // below.
  record.Write = LastFormRecordWithTail(
                     afOSplineSelect, 2,
                     [](QWidget& form, TStream& stream) {
                       if (auto* f = dynamic_cast<TOSplineSelectFeatureForm*>(&form)) f->WriteRegions(stream);
                     },
                     [](QWidget&, TStream&) {})
                     .Write;
  // Version 1 holds the component state alone; version 2 has the region list directly after it.
  // Other versions, and streams that end before the data offset, leave the form as it is.
  record.Read = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOSplineSelectFeatureForm* form = SplineSelectFormOf(item);
    ReadWithFormLoading(form, [&] {
      if (!form || stream.GetSize() < context.DataOffset()) return;
      const uint16_t version = FixedRecordVersion(stream);
      if (version != 1 && version != 2) return;
      // Needed for version 1, which never reaches ReadRegions and would otherwise keep the form's
      // earlier regions.
      form->Regions().Clear();
      stream.SetPosition(context.DataOffset());
      ReadComponentState(*form, stream);
      if (version == 2) form->ReadRegions(stream);
    });
  };
  return record;
}

}  // namespace

// Registers the factory that creates the form for a document and the handler for its tree-file
// kind; a stored feature needs both to come back.
void RegisterSplineSelectForm() {
  RegisterFeatureClass("TOSplineSelectFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSplineSelectFeatureForm>(document); });
  RegisterTreeFileKind(afOSplineSelect, SplineSelectRecord());
}

namespace {
// The comma expression runs the registration during static initialisation and gives the constant
// its value; the constant exists only for that effect.
const bool kOSplineSelectFeatureFormRegistered = (RegisterSplineSelectForm(), true);
}  // namespace
