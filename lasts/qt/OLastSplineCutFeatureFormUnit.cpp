/*
 * A feature form that lets the user pick curves of a model by name and then alters them, cuts the
 * facet model along them or deletes them. PickedNames is the state everything shares: mouse picks
 * and the buttons edit it, ShowPickedList and MarkPickedCurves display it, and Operate looks the
 * curves up by it at each step. While the form is open a rebuild mostly previews the picks; the
 * real work is done when the form is hidden or OK is pressed. The settings and picked names are
 * stored in the tree file by the record handler at the end, which is registered when the program
 * loads.
 */
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastSplineAdjustUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/puFacetCutComponentA.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOLastSplineCutFeatureForm);

namespace {

// MarkPickedCurves gives every curve the first colour and then overwrites it with the second on
// the picked ones.
constexpr TColor kLastSplineCutPlain = 32768;
constexpr TColor kLastSplineCutPicked = 255;

// The result follows the model's curve order, not the order of picking, and names without a curve
// are passed over. The pointers still belong to the model, so they are valid only until a curve is
// removed.
std::vector<TSysSpline*> LastSplineCutPicked(TSysModel& model, const std::vector<std::string>& names) {
  std::vector<TSysSpline*> picked;
  for (TSysSpline* s : *model.Splines)
    if (std::find(names.begin(), names.end(), s->Name) != names.end()) picked.push_back(s);
  return picked;
}

// The picked curves as one closed polyline; raises when they are not one
// closed loop.
std::unique_ptr<TSysSpline> LastSplineCutLoop(const std::vector<TSysSpline*>& picked) {
  // One message serves both failures below: curves that do not chain into a closed loop, and a
  // loop with too few points.
  const char* notALoop = "Picked splines do not form one closed loop";
  // Chaining works on copies, so the model's own curves keep their points and order even when this
  // raises.
  TSysSplineList copies;
  for (const TSysSpline* s : picked) copies.Add(TSysSpline::CreateCopy(*s, false));
  bool closed = false;
  // A single curve that is already closed needs no chaining. Everything else must come out of
  // ChainSplines as closed; an empty pick raises at once.
  if (copies.SplineCount == 1 && copies.FirstSpline->GetClosed())
    closed = true;
  else if (copies.SplineCount == 0 || !ChainSplines(copies, closed) || !closed)
    throw Exception(notALoop);
  auto loop = std::make_unique<TSysSpline>();
  loop->AssignProperties(*copies.FirstSpline);
  for (const TSysSpline* s : copies)
    for (const TSysVertex* v : s->Points()) {
      // Where one curve ends and the next begins the same point occurs twice; the second is
      // dropped. The limit is on the squared distance, so 1e-14 means points closer than 1e-7.
      if (loop->LastPoint && VectorSqrLength3f(VectorSub3f(loop->LastPoint->Position(), v->Position())) < 1e-14f)
        continue;
      loop->AddPoint(v->Position());
    }
  // The closed flag set below already joins the last point to the first, so a last point lying on
  // the first would add a segment of no length.
  if (loop->PointCount > 1 &&
      VectorLength3f(VectorSub3f(loop->FirstPoint->Position(), loop->LastPoint->Position())) < 1e-7f)
    loop->DeleteVertex(loop->LastPoint);
  // Counted only after the duplicates are gone: a curve that runs out and back between two points
  // ends up with two and is refused.
  if (loop->PointCount < 3) throw Exception(notALoop);
  // Type 3 is the polyline, as in the type combo box, whose index Operate hands to the same
  // setter. Type and closing come after AssignProperties so that nothing taken over from the first
  // curve can replace them.
  loop->SetSplineType(3);
  loop->SetClosed(true);
  return loop;
}

}  // namespace

TOLastSplineCutFeatureForm::TOLastSplineCutFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Last spline cut"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  ListBoxSplines = new QListWidget(p);
  ListBoxSplines->setObjectName(QStringLiteral("ListBoxSplines"));
  ListBoxSplines->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBoxSplines->setMaximumHeight(90);
  settings->addWidget(ListBoxSplines);
  auto* buttons = new QHBoxLayout;
  btnAll = NewButton(p, "btnAll", "all", nullptr);
  btnClear = NewButton(p, "btnClear", "clear", nullptr);
  btnDelete = NewButton(p, "btnDelete", "delete", nullptr);
  for (QPushButton* b : {btnAll, btnClear, btnDelete}) buttons->addWidget(b);
  settings->addLayout(buttons);
  auto* grid = new QGridLayout;
  const auto row = [&](QWidget* box, QWidget* value = nullptr, QWidget* second = nullptr) {
    // Read once before anything is added, because adding a widget extends the grid; the box and
    // its edits would otherwise land on different rows.
    const int r = grid->rowCount();
    grid->addWidget(box, r, 0);
    if (value) grid->addWidget(value, r, 1);
    if (second) grid->addWidget(second, r, 2);
  };
  chboxRename = NewCheckBox(p, "chboxRename", "Rename splines to", false);
  EditSplineName = new QLineEdit(p);
  EditSplineName->setObjectName(QStringLiteral("EditSplineName"));
  row(chboxRename, EditSplineName);
  chboxChangeSplineType = NewCheckBox(p, "chboxChangeSplineType", "Change spline type to", false);
  // The order of the entries matters: Operate passes the chosen index straight to SetSplineType,
  // so a new entry must sit at the index of its type number.
  comboboxSplineType = NewComboBox(p, "comboboxSplineType", {"Catmull-Rom", "UNB", "Bezier", "Polyline"}, 0);
  row(chboxChangeSplineType, comboboxSplineType);
  chboxSetSplineParameter = NewCheckBox(p, "chboxSetSplineParameter", "Set spline parameter to", false);
  editSplineParameter = NewRangeEdit<TPBNumEdit>(p, "editSplineParameter", -100, 100, 0.5, 3);
  row(chboxSetSplineParameter, editSplineParameter);
  chboxSmooth = NewCheckBox(p, "chboxSmooth", "Smooth splines with parameter", false);
  editSmoothParameter = NewRangeEdit<TPBNumEdit>(p, "editSmoothParameter", 0, 1, 0.05, 3);
  row(chboxSmooth, editSmoothParameter);
  chboxSwapSplineDirections = NewCheckBox(p, "chboxSwapSplineDirections", "Swap spline directions", false);
  row(chboxSwapSplineDirections);
  chboxSimplify = NewCheckBox(p, "chboxSimplify", "Simplify splines with smoothness", false);
  editSimplifySmoothness = NewRangeEdit<TPBNumEdit>(p, "editSimplifySmoothness", 0, 1000, 0.1, 3);
  editMaxPointDistance = NewRangeEdit<TPBNumEdit>(p, "editMaxPointDistance", 0, 1000, 5.0, 2);
  editMaxPointDistance->setToolTip(QStringLiteral("Max point distance"));
  row(chboxSimplify, editSimplifySmoothness, editMaxPointDistance);
  chboxConvertToPolylines = NewCheckBox(p, "chboxConvertToPolylines", "Convert splines to polylines on surface", false);
  row(chboxConvertToPolylines);
  chboxCutLastTopPart = NewCheckBox(p, "chboxCutLastTopPart", "Cut last top part before facet cut", false);
  row(chboxCutLastTopPart);
  chboxLastTopPartHasBeenCut = NewCheckBox(p, "chboxLastTopPartHasBeenCut", "Last top part has already been cut", true);
  row(chboxLastTopPartHasBeenCut);
  chboxCutFacetModel = NewCheckBox(p, "chboxCutFacetModel", "Cut facet model", false);
  row(chboxCutFacetModel);
  chboxDeleteSplines = NewCheckBox(p, "chboxDeleteSplines", "Delete splines", false);
  row(chboxDeleteSplines);
  // On by default, so a final rebuild with untouched settings leaves the output without curves.
  chboxDeleteAllSplines = NewCheckBox(p, "chboxDeleteAllSplines", "Delete all splines", true);
  row(chboxDeleteAllSplines);
  settings->addLayout(grid);
  settings->addStretch(1);

  connect(btnAll, &QPushButton::clicked, this, [this] { btnAllClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  // Selecting rows only redraws the view; the selection itself is read when btnDelete is pressed.
  connect(ListBoxSplines, &QListWidget::itemSelectionChanged, this, [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
  });
  for (QCheckBox* box :
       {chboxSimplify, chboxConvertToPolylines, chboxSetSplineParameter, chboxSmooth, chboxCutLastTopPart})
    connect(box, &QCheckBox::toggled, this, [this] { EnableEdits(); });
  // The toggled signal comes only with a change, so the starting state has to be applied once by
  // hand.
  EnableEdits();
}

TOLastSplineCutFeatureForm::~TOLastSplineCutFeatureForm() = default;

// Greys out values whose check box is off. Whether the top part has been cut matters only when the
// top part step runs, so that box depends on chboxCutLastTopPart.
void TOLastSplineCutFeatureForm::EnableEdits() {
  EnableEdit(editSimplifySmoothness, chboxSimplify->isChecked());
  EnableEdit(editMaxPointDistance, chboxSimplify->isChecked());
  EnableEdit(editSmoothParameter, chboxSmooth->isChecked());
  chboxLastTopPartHasBeenCut->setEnabled(chboxCutLastTopPart->isChecked());
}

// ---- The picked list

void TOLastSplineCutFeatureForm::NameUnnamedCurves(TSysModel& model) {
  // Picks are kept by name, so each curve needs a name of its own. Curves without one are numbered
  // first, since the new names may clash with existing ones and must go through the pass below.
  int counter = 1;
  for (TSysSpline* s : *model.Splines)
    if (s->Name.empty()) s->Name = "Unnamed " + std::to_string(counter++);
  // Of two equal names the earlier curve gets an underscore, and the search starts again because
  // the longer name may clash too. Three curves named A become A__, A_ and A: the first turns into
  // A_, then the second does, and the first moves on to A__.
  for (bool changed = true; changed;) {
    changed = false;
    for (TSysSpline* s = model.Splines->FirstSpline; s && !changed; s = s->NextSpline)
      for (const TSysSpline* t = s->NextSpline; t; t = t->NextSpline)
        if (t->Name == s->Name) {
          s->Name += "_";
          changed = true;
          break;
        }
  }
}

void TOLastSplineCutFeatureForm::ShowPickedList() {
  TSysModel* model = FOutputModel;
  ListBoxSplines->clear();
  // A model without any curve (its input not read yet, as when a template
  // tree is rebuilt at loading) says nothing about the picked names: they
  // are kept for the model that will carry them.
  if (!model || !model->Splines->FirstSpline) return;
  std::vector<std::string> kept;
  // Names whose curve is gone are dropped, keeping the order of picking. Afterwards row i of the
  // list box stands for PickedNames[i], which btnDeleteClick relies on.
  for (const std::string& name : PickedNames)
    if (model->Splines->FindByName(name)) kept.push_back(name);
  PickedNames = kept;
  for (const std::string& name : PickedNames) {
    const TSysSpline* s = model->Splines->FindByName(name);
    int index = 0;
    // The curve's place in the model, counted from 0, serves as a label when it has no name. A
    // named row reads like "Unnamed 1 (12 points - closed)".
    for (const TSysSpline* t = model->Splines->FirstSpline; t && t != s; t = t->NextSpline) ++index;
    std::string line = s->Name.empty() ? "Spline " + std::to_string(index) : s->Name;
    line += " (" + std::to_string(s->PointCount) + " points" + (s->GetClosed() ? " - closed" : "") + ")";
    ListBoxSplines->addItem(QString::fromStdString(line));
  }
}

void TOLastSplineCutFeatureForm::MarkPickedCurves() {
  if (!FOutputModel) return;
  for (TSysSpline* s : *FOutputModel->Splines) s->Color = kLastSplineCutPlain;
  for (TSysSpline* s : LastSplineCutPicked(*FOutputModel, PickedNames)) s->Color = kLastSplineCutPicked;
}

// Works as a switch: a hit on a curve not yet picked adds its name, a hit on a picked one takes it
// out. A ray that meets no curve leaves the picks as they are and only refreshes the display.
void TOLastSplineCutFeatureForm::PickAtRay(const TVector3f& origin, const TVector3f& direction) {
  if (!FOutputModel) return;
  float distance = 100000;
  const TSysSpline* nearest = NearestSplineToRay(*FOutputModel->Splines, origin, direction, distance);
  if (nearest) {
    const auto at = std::find(PickedNames.begin(), PickedNames.end(), nearest->Name);
    if (at != PickedNames.end())
      PickedNames.erase(at);
    else
      PickedNames.push_back(nearest->Name);
  }
  ShowPickedList();
  MarkPickedCurves();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOLastSplineCutFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (button != mbLeft || !document) return;
  // Both start at zero, so if no ray is filled in the direction has no length and the click picks
  // nothing.
  TVector3f origin{}, direction{};
  document->GetMouseRay(x, y, origin, direction);
  if (VectorLength3f(direction) > 0) PickAtRay(origin, direction);
}

void TOLastSplineCutFeatureForm::btnAllClick() {
  PickedNames.clear();
  if (FOutputModel)
    for (const TSysSpline* s : *FOutputModel->Splines)
      if (!s->Name.empty()) PickedNames.push_back(s->Name);
  ShowPickedList();
  if (isVisible()) MarkPickedCurves();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOLastSplineCutFeatureForm::btnClearClick() {
  PickedNames.clear();
  ShowPickedList();
  MarkPickedCurves();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOLastSplineCutFeatureForm::btnDeleteClick() {
  // Rows and names are matched by index, so nothing is done when their numbers differ. That
  // happens when ShowPickedList has emptied the list for a model without curves but kept the
  // names.
  if (ListBoxSplines->count() != static_cast<int>(PickedNames.size())) return;
  std::vector<std::string> kept;
  // Takes the selected rows out of the picks; the curves themselves stay in the model.
  for (int i = 0; i < ListBoxSplines->count(); ++i)
    if (!ListBoxSplines->item(i)->isSelected()) kept.push_back(PickedNames[static_cast<size_t>(i)]);
  PickedNames = kept;
  ShowPickedList();
  MarkPickedCurves();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Rebuild

void TOLastSplineCutFeatureForm::Operate(TSysModel& output) {
  // An open form whose OK has not been pressed is only previewing. A hidden form, as when the tree
  // is rebuilt, counts as final.
  const bool final = !isVisible() || FOkPressed;
  // Naming must come before the list is shown, since ShowPickedList and every later step find
  // curves by name.
  NameUnnamedCurves(output);
  ShowPickedList();
  if (isVisible() && !final) MarkPickedCurves();
  const auto picked = [&] { return LastSplineCutPicked(output, PickedNames); };
  if (final && chboxRename->isChecked())
    for (TSysSpline* s : picked()) s->Name = EditSplineName->text().toStdString();
  if (final && chboxChangeSplineType->isChecked())
    for (TSysSpline* s : picked()) s->SetSplineType(comboboxSplineType->currentIndex());
  if (final && chboxSetSplineParameter->isChecked())
    for (TSysSpline* s : picked()) s->SetSplineParameter(static_cast<float>(editSplineParameter->GetValue()));
  if (final && chboxSmooth->isChecked())
    for (TSysSpline* s : picked()) SmoothLastCurve(*s, static_cast<float>(editSmoothParameter->GetValue()), 20);
  // Not tied to final, unlike the other changes, so the reversed direction is already there in the
  // preview.
  if (chboxSwapSplineDirections->isChecked())
    for (TSysSpline* s : picked()) s->Reverse();
  if (final && chboxSimplify->isChecked())
    for (TSysSpline* s : picked())
      s->Simplify(static_cast<float>(editMaxPointDistance->GetValue()),
                  static_cast<float>(editSimplifySmoothness->GetValue()));
  if (final && chboxConvertToPolylines->isChecked())
    for (TSysSpline* s : picked()) s->ConvertToSurfacePath(&output, true);
  // Has to stay ahead of the facet cut, which then works on the model without its top part.
  if (final && chboxCutLastTopPart->isChecked())
    CutLastTopPart(&output, chboxLastTopPartHasBeenCut->isChecked() ? 0 : 2);
  if (final && chboxCutFacetModel->isChecked()) {
    // The cut runs along a separate closed polyline that is freed at the end of this block. Picks
    // that form no loop raise here, before the facets are touched.
    const std::unique_ptr<TSysSpline> loop = LastSplineCutLoop(picked());
    if (!CutModelAlongSpline(loop.get(), false, cmSplitFacets, &output, 0, false, false))
      throw Exception("Unable to cut the model along the picked splines");
  }
  if (final && chboxDeleteSplines->isChecked())
    for (TSysSpline* s : picked()) {
      output.Splines->Remove(s);
      delete s;
    }
  if (final && chboxDeleteAllSplines->isChecked()) output.Splines->Clear();
}

void TOLastSplineCutFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to do spline cut (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // The gauge may be null, so both progress calls are guarded; Operate itself reports no
    // progress in between.
    if (gauge) gauge->SetProgress(ProgressStart);
    Operate(output);
    if (gauge) gauge->SetProgress(ProgressEnd);
  };
  RunRebuildCycle(cycle);
}

void TOLastSplineCutFeatureForm::BtnOKClick() {
  // The form is still visible at this point, so without the flag a rebuild run by the base handler
  // would count as a preview and skip the cut.
  FOkPressed = true;
  // Clears the flag on every way out, also when the base handler raises; otherwise later previews
  // would run as final.
  struct TOkGuard {
    bool& flag;
    ~TOkGuard() { flag = false; }
  } guard{FOkPressed};
  TOFeatureForm::BtnOKClick();
}

void TOLastSplineCutFeatureForm::BtnCancelClick() {
  // Puts the input back into the output, undoing preview changes such as names, colours and
  // reversed directions, before the base handler runs.
  if (FInputModel && FOutputModel) FOutputModel->Assign(*FInputModel);
  TOFeatureForm::BtnCancelClick();
}

void TOLastSplineCutFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  EnableEdits();
  Rebuild();
}

// ---- The tree-file record: the component-state stream, then the picked
// names as a count and short strings. Versions 1 and 2 kept a block at the
// data offset and the names at 512.

namespace {

// One length byte followed by room for 255 characters.
constexpr int32_t kLastSplineCutNameSize = 256;
constexpr int64_t kLastSplineCutOldNamesAt = 512;

TOLastSplineCutFeatureForm* LastSplineCutFormOf(TFeatureTreeItem& item) {
  // Null when the item carries no form or one of another class; both callers test for it.
  return dynamic_cast<TOLastSplineCutFeatureForm*>(item.GetData());
}

void LastSplineCutWriteInt(TStream& stream, int32_t value) {
  // Lowest byte first, whatever the machine's own order: 300 is written as 44, 1, 0, 0. Going
  // through unsigned keeps the shifts well defined for negative values.
  const auto v = static_cast<uint32_t>(value);
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  stream.WriteBuffer(b, 4);
}

int32_t LastSplineCutReadInt(TStream& stream) {
  uint8_t b[4];
  stream.ReadBuffer(b, 4);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// N names of 256 bytes from the stream's position; the count is checked
// against what the record holds first.
void LastSplineCutReadNames(TStream& stream, int32_t count, std::vector<std::string>& names) {
  const int64_t room = stream.GetSize() - stream.GetPosition();
  // Dividing the room instead of multiplying the count cannot overflow. With 600 bytes left two
  // names fit, so a count of 3 raises before anything is read.
  if (count < 0 || count > room / kLastSplineCutNameSize)
    throw EReadError("The spline cut's record holds fewer names than it counts");
  for (int32_t i = 0; i < count; ++i) {
    uint8_t field[kLastSplineCutNameSize];
    stream.ReadBuffer(field, sizeof field);
    // The length byte is at most 255, so the text never reaches past the field, even in a damaged
    // record. Names are stored in code page 1252 and held as UTF-8.
    names.push_back(Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field + 1), field[0])));
  }
}

TTreeFileKindHandler LastSplineCutRecord() {
  TTreeFileKindHandler record = ComponentStateRecord(afOLastSplineCut, 3);
  // The standard writer is captured before this assignment replaces it, so the wrapper can still
  // call it and then append the names.
  record.Write = [write = record.Write](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    const int64_t start = stream.GetPosition();
    write(stream, item, context);
    TOLastSplineCutFeatureForm* form = LastSplineCutFormOf(item);
    if (!form) return;
    LastSplineCutWriteInt(stream, static_cast<int32_t>(form->PickedNames.size()));
    for (const std::string& name : form->PickedNames) {
      uint8_t field[kLastSplineCutNameSize] = {};
      // The length has to fit in one byte and the text in the 255 bytes after it. The field starts
      // zeroed, so the unused tail is written as zeros.
      const std::string bytes = ShortStringFieldText(name);
      field[0] = static_cast<uint8_t>(bytes.size());
      std::copy(bytes.begin(), bytes.end(), field + 1);
      stream.WriteBuffer(field, sizeof field);
    }
    const int64_t end = stream.GetPosition();
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOLastSplineCut);
    // The names have made the record longer, so the header is written again with the full size,
    // from its start to the last name. The position then returns to the end, where the next record
    // belongs.
    stream.SetPosition(start);
    WriteRecordHeader(stream, static_cast<uint32_t>(end - start), 3, code ? code->KindCode : 0, code ? code->Group : 0);
    stream.SetPosition(end);
  };
  record.Read = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOLastSplineCutFeatureForm* form = LastSplineCutFormOf(item);
    // With no form, a stream that ends before the data or an unknown version, the form keeps the
    // settings it has.
    if (!form || stream.GetSize() < context.DataOffset()) return;
    const uint16_t version = FixedRecordVersion(stream);
    if (version < 1 || version > 3) return;
    ReadWithFormLoading(form, [&] {
      form->PickedNames.clear();
      stream.SetPosition(context.DataOffset());
      if (version == 3) {
        // The count follows directly after the component state, so the state must be read first to
        // bring the stream to it.
        ReadComponentState(*form, stream);
        const int32_t count = LastSplineCutReadInt(stream);
        LastSplineCutReadNames(stream, count, form->PickedNames);
        return;
      }
      uint8_t block[16] = {};
      // Version 2 added byte 12, the flag for deleting all curves; for version 1 that box keeps
      // its present state. Bytes 0 to 5 are flags and bytes 8 to 11 the number of names, lowest
      // byte first.
      stream.ReadBuffer(block, version == 2 ? 13 : 12);
      form->ChBoxKeyFeature->setChecked(block[0] != 0);
      form->ChBoxShowGauge->setChecked(block[1] != 0);
      form->ChBoxOnlySelected->setChecked(block[2] != 0);
      form->chboxCutFacetModel->setChecked(block[3] != 0);
      form->chboxDeleteSplines->setChecked(block[4] != 0);
      form->chboxCutLastTopPart->setChecked(block[5] != 0);
      if (version == 2) form->chboxDeleteAllSplines->setChecked(block[12] != 0);
      const int32_t count =
          static_cast<int32_t>(static_cast<uint32_t>(block[8]) | static_cast<uint32_t>(block[9]) << 8 |
                               static_cast<uint32_t>(block[10]) << 16 | static_cast<uint32_t>(block[11]) << 24);
      if (count > 0) {
        // A stream shorter than 512 bytes is set to its end instead. No room is left there, so a
        // count above zero raises EReadError in LastSplineCutReadNames.
        stream.SetPosition(std::min<int64_t>(kLastSplineCutOldNamesAt, stream.GetSize()));
        LastSplineCutReadNames(stream, count, form->PickedNames);
      }
    });
  };
  return record;
}

}  // namespace

void RegisterLastSplineCutForm() {
  RegisterFeatureClass("TOLastSplineCutFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastSplineCutFeatureForm>(document); });
  RegisterTreeFileKind(afOLastSplineCut, LastSplineCutRecord());
}

namespace {
// Initialising this constant runs the registration at load time, so no other code has to call it;
// the comma expression only supplies a value to store.
const bool kOLastSplineCutFeatureFormRegistered = (RegisterLastSplineCutForm(), true);
}  // namespace
