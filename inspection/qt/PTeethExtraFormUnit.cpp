/*
 * Lets the user click and drag points on the teeth of one jaw, either the two ends of a tooth's
 * width or its prominent points. A mouse position becomes a ray, PickRay places or grabs a point
 * with it, DragRay moves it and ReleasePoints lets go. The setup component is the lasting store
 * and is written at once; Selections holds a working copy for the current tooth, which
 * LoadToothPoints rebuilds whenever the tooth or mode changes. FGrabbed and FIndexOf run parallel
 * to the operations in Selections and must change with them. The pick model has to be in
 * Selections before clicks can place points.
 */
#include "inspection/qt/PTeethExtraFormUnit.h"

#include <GL/gl.h>

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "features/AssyFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "inspection/voTeethSetupComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "view/qt/niPictureComponents.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TPTeethExtraForm);

namespace {

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts matter because tolower is undefined for negative char values.
bool TeethExtraSameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Direction must have unit length, as t is used as the distance along it. For p (3, 4, 0), origin
// 0 and direction (1, 0, 0), t is 3 and the result is 16. A negative t is not cut off, so this
// measures to the whole line, behind the origin as well.
float TeethExtraSquaredDistanceToRay(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  const double vx = double(p.X) - origin.X, vy = double(p.Y) - origin.Y, vz = double(p.Z) - origin.Z;
  const double t = vx * direction.X + vy * direction.Y + vz * direction.Z;
  const double dx = vx - t * direction.X, dy = vy - t * direction.Y, dz = vz - t * direction.Z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

TssaClosestSelection* TeethExtraOperationPoint(const TvoSelectionComponentA& selections, int32_t k) {
  TssaSelectionPtr* op = selections.GetSelection(k);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

constexpr int32_t kTeethExtraShiftDelayMs = 500;

// The picture keeps its stored name; the file is found whatever the letter
// case of its folders.
void TeethExtraShowPicture(TniImageComponentA* image, const char* storedName) {
  image->SetFilename(storedName);
  QPixmap picture;
  // The pixmap is replaced only after a successful load, so a missing file leaves the earlier
  // picture in place.
  if (picture.load(QString::fromStdString(TeethProgramFile(storedName)))) image->setPixmap(picture);
}

}  // namespace

// Tries the path as stored, then walks down from the program folder one part at a time, taking the
// first entry that matches without regard to case. Thus images/teeth can find a folder pair named
// Images/Teeth. If a part has no match the exact path is returned, so the result may name a file
// that does not exist.
std::string TeethProgramFile(const std::string& storedName) {
  const std::string exact = GetApplicationDir() + NativePath(storedName);
  if (FileExists(exact)) return exact;
  std::filesystem::path at = GetApplicationDir();
  std::string relative = NativePath(storedName);
  size_t start = 0;
  while (start <= relative.size()) {
    // Without a further slash, find gives npos and min cuts it to the end of the string. The next
    // start then lies past the size and ends the loop.
    const size_t end = std::min(relative.find('/', start), relative.size());
    const std::string part = relative.substr(start, end - start);
    // Advanced before the empty-part test; otherwise a leading or doubled slash would loop for
    // ever.
    start = end + 1;
    if (part.empty()) continue;
    std::error_code error;
    std::filesystem::path next;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and the search ends with the exact path.
    for (const auto& entry : std::filesystem::directory_iterator(at, error))
      if (TeethExtraSameName(entry.path().filename().string(), part)) {
        next = entry.path();
        break;
      }
    if (next.empty()) return exact;
    at = next;
  }
  return FileExists(at.string()) ? at.string() : exact;
}

bool TeethSymbolFontInstalled() {
  // The family may be listed with or without the trailing dot, so both spellings are accepted.
  const QStringList families = QFontDatabase::families();
  return families.contains(QStringLiteral("Den6Font."), Qt::CaseInsensitive) ||
         families.contains(QStringLiteral("Den6Font"), Qt::CaseInsensitive);
}

// Replaces the component's name by plain text only for naming system 0 without the symbol font,
// and only for a valid side and tooth. Tooth 3 on side 0 of the upper jaw becomes "UR 3"; tooth 8
// on side 1 of the lower jaw becomes "LL 8". The short form makes no difference to this
// replacement.
std::string TeethDisplayName(const TvoTeethSetupComponentA& setup, uint32_t side, uint32_t tooth, bool isShort) {
  if (setup.GetNamingSystem() != 0 || TeethSymbolFontInstalled() || side > 1 || tooth < 1 || tooth > 8)
    return setup.ToothName(side, tooth, isShort);
  const std::string quadrant = std::string(setup.GetUpperJaw() ? "U" : "L") + (side == 0 ? "R" : "L");
  return quadrant + " " + std::to_string(tooth);
}

TPTeethExtraForm::TPTeethExtraForm(QWidget* window)
    : TStayOnTopForm(window),
      Selections(std::make_unique<TvoSelectionComponentA>()),
      voTeethSetupComponentA1(std::make_unique<TvoTeethSetupComponentA>()) {
  setObjectName(QStringLiteral("PTeethExtraForm"));
  setWindowTitle(QStringLiteral("Setup Teeth Options"));
  setMinimumWidth(300);
  // A dialog frame without the title bar's buttons.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) &
                 ~(Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  LabelTooth = new QLabel(QStringLiteral("Tooth:"), this);
  LabelTooth->setObjectName(QStringLiteral("LabelTooth"));
  LabelToothName = new QLabel(this);
  LabelToothName->setObjectName(QStringLiteral("LabelToothName"));
  top->addWidget(LabelTooth);
  top->addWidget(LabelToothName, 1);
  layout->addLayout(top);
  Image1 = new TniImageComponentA(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setMinimumSize(160, 120);
  Image1->setAlignment(Qt::AlignCenter);
  TeethExtraShowPicture(Image1, "images\\teeth\\TeethExtra.bmp");
  layout->addWidget(Image1);
  RadioButtonWidth = new QRadioButton(QStringLiteral("Tooth &Width"), this);
  RadioButtonWidth->setObjectName(QStringLiteral("RadioButtonWidth"));
  RadioButtonWidth->setChecked(true);
  RadioButtonProminent = new QRadioButton(QStringLiteral("Tooth P&rominent Points"), this);
  RadioButtonProminent->setObjectName(QStringLiteral("RadioButtonProminent"));
  layout->addWidget(RadioButtonWidth);
  layout->addWidget(RadioButtonProminent);
  auto* buttons = new QGridLayout();
  const auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog, Qt would otherwise let the Enter key press one of these buttons.
    b->setAutoDefault(false);
    return b;
  };
  ButtonClear = button("ButtonClear", "&Clear");
  ButtonClearAll = button("ButtonClearAll", "Clear &All");
  ButtonPrev = button("ButtonPrev", "<< &Prev");
  ButtonNext = button("ButtonNext", "&Next >>");
  ButtonOK = button("ButtonOK", "&OK");
  // Both stay off until stored points have been found; showEvent does the first check.
  ButtonClear->setEnabled(false);
  ButtonClearAll->setEnabled(false);
  buttons->addWidget(ButtonClear, 0, 0);
  buttons->addWidget(ButtonClearAll, 0, 1);
  buttons->addWidget(ButtonPrev, 1, 0);
  buttons->addWidget(ButtonNext, 1, 1);
  buttons->addWidget(ButtonOK, 2, 1);
  layout->addLayout(buttons);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  layout->addWidget(StatusBar);
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  // The timer repeats by default, so its handler ButtonNextClick has to stop it, or the editor
  // would move on every half second.
  Timer->setInterval(kTeethExtraShiftDelayMs);

  Selections->Selection = false;
  Selections->GridSize = 0.25f;
  Selections->SelectBothVerticesAndFacets = false;

  connect(ButtonClear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
  connect(ButtonClearAll, &QPushButton::clicked, this, [this] { ButtonClearAllClick(); });
  connect(ButtonNext, &QPushButton::clicked, this, [this] { ButtonNextClick(); });
  connect(ButtonPrev, &QPushButton::clicked, this, [this] { ButtonPrevClick(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  // The clicked signal comes from the user and not from setChecked, so code that switches the mode
  // itself must also call the handler.
  connect(RadioButtonWidth, &QRadioButton::clicked, this, [this] { RadioButtonProminentClick(); });
  connect(RadioButtonProminent, &QRadioButton::clicked, this, [this] { RadioButtonProminentClick(); });
  connect(Timer, &QTimer::timeout, this, [this] { ButtonNextClick(); });
}

TPTeethExtraForm::~TPTeethExtraForm() {
  // The operations point into the pick model, which the setup form owns.
  Selections->ClearSelections();
  // With the flag down, hideEvent no longer calls back.
  FHideCallbackSet = false;
}

void TPTeethExtraForm::SetHideCallback(THideCallback callback, void* data) {
  FHideCallback = std::move(callback);
  FHideData = data;
  FHideCallbackSet = true;
}

// Stores the side without reloading anything. A value other than 0 or 1 is ignored. The points
// follow at the next LoadToothPoints, for example when the window is shown.
void TPTeethExtraForm::SetSide(uint32_t value) {
  if (value < 2) FCurrentSide = value;
}

// Keeps the tooth within 1 to 8, which MoveOnRing relies on when it computes 8 - tooth in unsigned
// arithmetic.
void TPTeethExtraForm::SetTooth(uint32_t value) {
  if (value >= 1 && value <= 8) FCurrentTooth = value;
}

bool TPTeethExtraForm::ProminentMode() const { return RadioButtonProminent->isChecked(); }

int32_t TPTeethExtraForm::NeededPoints() const {
  return ProminentMode() ? TeethSetupProminentPointCount(FCurrentTooth) : 2;
}

// Decides what a click means: while this is false PickRay adds a point, and once it is true
// PickRay grabs one.
bool TPTeethExtraForm::ToothComplete() const { return Selections->Count == NeededPoints(); }

bool TPTeethExtraForm::Grabbed(int32_t k) const {
  return k >= 0 && k < static_cast<int32_t>(FGrabbed.size()) && FGrabbed[static_cast<size_t>(k)];
}

// Both modes share one index space per tooth: places 0 and 1 hold the width, 2 to 5 the prominent
// points. Both bounds are inclusive.
uint32_t TPTeethExtraForm::FirstIndex() const { return ProminentMode() ? 2 : 0; }
uint32_t TPTeethExtraForm::LastIndex() const { return ProminentMode() ? 5 : 1; }

bool TPTeethExtraForm::ToothHasPointInRange(uint32_t side, uint32_t tooth) const {
  for (uint32_t index = FirstIndex(); index <= LastIndex(); ++index)
    if (voTeethSetupComponentA1->GetToothPoint(side, tooth, index)) return true;
  return false;
}

void TPTeethExtraForm::Redraw() {
  if (FDocument) FDocument->Redraw();
}

void TPTeethExtraForm::showEvent(QShowEvent* event) {
  TStayOnTopForm::showEvent(event);
  // The setup component gets the same pick model as the selections before any stored points are
  // loaded.
  voTeethSetupComponentA1->OModel = Selections->OModel;
  LoadToothPoints();
  UpdateClearAllButton();
  UpdateToothInfo();
}

void TPTeethExtraForm::hideEvent(QHideEvent* event) {
  TStayOnTopForm::hideEvent(event);
  // A pending automatic step must not change the tooth while the window is hidden.
  Timer->stop();
  if (FHideCallbackSet && FHideCallback) FHideCallback(FHideData);
}

// Nothing needs saving here, because each placed or dragged point is already in the setup
// component. The hide callback follows from hideEvent.
void TPTeethExtraForm::ButtonOKClick() { hide(); }

// ---- Refresh

void TPTeethExtraForm::LoadToothPoints() {
  // All three containers are emptied together, since entry k of each describes the same point.
  Selections->ClearSelections();
  FGrabbed.clear();
  FIndexOf.clear();
  for (uint32_t index = FirstIndex(); index <= LastIndex(); ++index) {
    const TssaClosestSelection* stored = voTeethSetupComponentA1->GetToothPoint(FCurrentSide, FCurrentTooth, index);
    if (!stored) continue;
    TssaSelectionPtr* op = nullptr;
    // With a pick model the stored ray is intersected again, so the point follows the current
    // surface. Without one an empty operation is built by hand, including the Count that
    // ToothComplete and the loops depend on.
    if (Selections->OModel) {
      op = Selections->StoreClosest(stored->Point, stored->Direction);
    } else {
      op = Selections->AddOperation();
      op->SelType = ssast_Closest;
      op->SelData = std::make_unique<TssaClosestSelection>();
      ++Selections->Count;
    }
    // A ray that misses the pick model keeps its stored place, so the point
    // still shows and can be grabbed.
    if (auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr; d && !d->Found) {
      d->Point = stored->Point;
      d->Direction = stored->Direction;
      d->HitPoint = stored->HitPoint;
    }
    FGrabbed.push_back(false);
    // Remembers the stored place of operation k. If a tooth has only its end point, operation 0
    // belongs to place 1, and a drag has to write it back there.
    FIndexOf.push_back(index);
  }
  ButtonClear->setEnabled(ToothHasPointInRange(FCurrentSide, FCurrentTooth));
  Redraw();
}

void TPTeethExtraForm::UpdateClearAllButton() {
  bool any = false;
  for (uint32_t side = 0; side < 2 && !any; ++side)
    for (uint32_t tooth = 1; tooth <= 8 && !any; ++tooth) any = ToothHasPointInRange(side, tooth);
  ButtonClearAll->setEnabled(any);
}

void TPTeethExtraForm::UpdateToothInfo() {
  // The same test as in TeethDisplayName, so that the symbol font is set exactly when the
  // component's own symbol name is shown.
  const bool symbols = voTeethSetupComponentA1->GetNamingSystem() == 0 && TeethSymbolFontInstalled();
  LabelToothName->setFont(symbols ? QFont(QStringLiteral("Den6Font."), 15) : QFont(QStringLiteral("MS Sans Serif"), 8));
  LabelToothName->setText(QString::fromStdString(
      TeethDisplayName(*voTeethSetupComponentA1, FCurrentSide, FCurrentTooth, /*isShort=*/false)));
  const bool start = voTeethSetupComponentA1->GetToothPoint(FCurrentSide, FCurrentTooth, 0) != nullptr;
  const bool end = voTeethSetupComponentA1->GetToothPoint(FCurrentSide, FCurrentTooth, 1) != nullptr;
  // This text also stands when just the end point exists, as the start is then the one to set.
  const char* text = "Set the tooth start point closest to the back.";
  if (ProminentMode())
    text = "Set/edit prominent points.";
  else if (start && end)
    text = "Edit the points defining the tooth width.";
  else if (start)
    text = "Set the tooth end point closest to the center.";
  StatusBar->showMessage(QString::fromLatin1(text));
}

// ---- Picking

void TPTeethExtraForm::MouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (button != mbLeft || !FDocument) return;
  TVector3f origin{}, direction{};
  FDocument->GetMouseRay(x, y, origin, direction);
  PickRay(origin, direction);
}

bool TPTeethExtraForm::MouseMoveInView(TShiftState shift, int32_t x, int32_t y) {
  // Dragging works only on a complete tooth, because points can be grabbed only then. The result
  // is false in every case.
  if (!shift.Contains(ssLeft) || !ToothComplete() || !FDocument) return false;
  TVector3f origin{}, direction{};
  FDocument->GetMouseRay(x, y, origin, direction);
  DragRay(origin, direction);
  return false;
}

void TPTeethExtraForm::MouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {
  ReleasePoints();
}

void TPTeethExtraForm::PickRay(const TVector3f& origin, const TVector3f& direction) {
  if (ToothComplete()) {
    int32_t grabbed = -1;
    // This is a squared distance, so a point is caught within 0.5 units of the ray: one 0.4 away
    // gives 0.16 and is taken, one 0.6 away gives 0.36 and is not.
    float best = 0.25f;
    for (int32_t k = 0; k < Selections->Count; ++k) {
      const TssaClosestSelection* p = TeethExtraOperationPoint(*Selections, k);
      if (!p) continue;
      const float d = TeethExtraSquaredDistanceToRay(p->HitPoint, origin, direction);
      // A later point wins only when strictly closer.
      if (d < best) {
        best = d;
        grabbed = k;
      }
    }
    if (grabbed >= 0) FGrabbed[static_cast<size_t>(grabbed)] = true;
    Redraw();
    return;
  }
  if (!Selections->OModel) return;
  TssaSelectionPtr* op = Selections->StoreClosest(origin, direction);
  const TssaClosestSelection* p = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  // On a miss the operation just added is removed again, which keeps the count in step with
  // FGrabbed and FIndexOf.
  if (!p || !p->Found) {
    if (op) Selections->DeleteLast();
    Redraw();
    return;
  }
  // The first free place of the mode's range: points set in order fill it
  // as the click count does, and a tooth that kept only a later point gets
  // the missing one rather than losing that point.
  uint32_t index = FirstIndex();
  while (index < LastIndex() && voTeethSetupComponentA1->GetToothPoint(FCurrentSide, FCurrentTooth, index)) ++index;
  FGrabbed.push_back(false);
  FIndexOf.push_back(index);
  voTeethSetupComponentA1->SetToothPoint(FCurrentSide, FCurrentTooth, index, p->Point, p->Direction, p->HitPoint);
  if (AutoShift && ToothComplete()) {
    // The status shows the completed tooth until the editor moves on.
    UpdateToothInfo();
    Redraw();
    // After the delay ButtonNextClick moves on and refreshes the Clear buttons, which this early
    // return skips. A click during the delay finds a complete tooth and so can only grab a point.
    Timer->start(kTeethExtraShiftDelayMs);
    Redraw();
    return;
  }
  ButtonClear->setEnabled(true);
  ButtonClearAll->setEnabled(true);
  UpdateToothInfo();
  Redraw();
}

// Moves each grabbed point to where the ray meets the model, changing its operation in place so
// that the order and count stay as they are.
void TPTeethExtraForm::DragRay(const TVector3f& origin, const TVector3f& direction) {
  TSysModel* model = Selections->OModel;
  TFacetSearchCubeAbstract* cube = model ? model->Facets.GetSearchCube() : nullptr;
  // The cube searches a finite segment, so the direction is stretched to reach a million units for
  // a unit vector.
  const TVector3f segment{direction.X * 1e6f, direction.Y * 1e6f, direction.Z * 1e6f};
  for (int32_t k = 0; k < Selections->Count && cube; ++k) {
    if (!Grabbed(k)) continue;
    TssaClosestSelection* p = TeethExtraOperationPoint(*Selections, k);
    if (!p) continue;
    TSysFacet* facet = nullptr;
    TVector3f hit{};
    cube->IntersectSegment(origin, segment, facet, hit);
    // When the ray leaves the model the point stays at its last hit.
    if (!facet) continue;
    p->Point = origin;
    p->Direction = direction;
    p->HitFacet = facet;
    p->HitPoint = hit;
    p->Found = true;
    voTeethSetupComponentA1->SetToothPoint(FCurrentSide, FCurrentTooth, FIndexOf[static_cast<size_t>(k)], origin,
                                           direction, hit);
  }
  Redraw();
}

void TPTeethExtraForm::ReleasePoints() {
  std::fill(FGrabbed.begin(), FGrabbed.end(), false);
  Redraw();
}

// ---- Drawing

void TPTeethExtraForm::DrawEditorOverlay(bool transparentPass) {
  // The marks are opaque, so they are drawn in the other pass only.
  if (transparentPass) return;
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  // Grabbed points are yellow, the others blue.
  for (int32_t k = 0; k < Selections->Count; ++k)
    if (const TssaClosestSelection* p = TeethExtraOperationPoint(*Selections, k))
      DrawSphere3D(p->HitPoint, Grabbed(k) ? RGBColor(255, 255, 0) : RGBColor(0, 0, 255), 10, 0.5f);
  TwyOpenGLWindowComponentA* view = FDocument ? FDocument->GetView() : nullptr;
  // The arrow shows the tooth's width, so it needs both end points and a view to draw in.
  if (!ProminentMode() && Selections->Count == 2 && view) {
    TVector3f direction{};
    FDocument->GetViewDirection(direction);
    DrawScreenArrow3D(*view, TeethExtraOperationPoint(*Selections, 0)->HitPoint,
                      TeethExtraOperationPoint(*Selections, 1)->HitPoint, direction, RGBColor(0, 0, 0),
                      RGBColor(0, 0, 0), 30, 10, 1);
  }
}

// ---- Buttons

void TPTeethExtraForm::ButtonClearClick() {
  // Clears only the current mode's points; those of the other mode are kept. The reload afterwards
  // brings Selections back in line with the store.
  if (ProminentMode())
    voTeethSetupComponentA1->ClearProminentPoints(FCurrentSide, FCurrentTooth);
  else
    voTeethSetupComponentA1->ClearToothWidth(FCurrentSide, FCurrentTooth);
  LoadToothPoints();
  UpdateClearAllButton();
  UpdateToothInfo();
}

void TPTeethExtraForm::ButtonClearAllClick() {
  const char* question = ProminentMode() ? "Do you want to clear the prominent points for all teeth?"
                                         : "Do you want to clear the width infomation for all teeth?";
  // Any answer but Yes, including closing the box, leaves the points alone.
  if (MessageBoxWide(question, "Confirm", TMsgDlgType::mtConfirmation, static_cast<TMsgDlgButtons>(mbYes | mbNo)) !=
      mrYes)
    return;
  for (uint32_t side = 0; side < 2; ++side)
    for (uint32_t tooth = 1; tooth <= 8; ++tooth) {
      if (ProminentMode())
        voTeethSetupComponentA1->ClearProminentPoints(side, tooth);
      else
        voTeethSetupComponentA1->ClearToothWidth(side, tooth);
    }
  LoadToothPoints();
  // No scan is needed, as the loop has just cleared this mode's points for every tooth.
  ButtonClearAll->setEnabled(false);
  UpdateToothInfo();
}

void TPTeethExtraForm::MoveOnRing(bool forwards) {
  // The ring: the first side from its molars to its central, then the other
  // side from its central to its molars. Upper jaw: right first; lower:
  // left first.
  const uint32_t first = voTeethSetupComponentA1->GetUpperJaw() ? 0 : 1;
  // Numbers the ring from 0 to 15. In the upper jaw side 0 runs from tooth 8 at 0 to tooth 1 at 7,
  // and side 1 from tooth 1 at 8 to tooth 8 at 15.
  const auto position = [first](uint32_t side, uint32_t tooth) {
    return side == first ? static_cast<int>(8 - tooth) : static_cast<int>(7 + tooth);
  };
  int p = position(FCurrentSide, FCurrentTooth);
  // Adding 15 steps back by one without going negative. From position 7 forwards comes 8, tooth 1
  // of the other side; from 0 backwards comes 15, its tooth 8.
  p = (p + (forwards ? 1 : 15)) % 16;
  if (p < 8) {
    FCurrentSide = first;
    FCurrentTooth = static_cast<uint32_t>(8 - p);
  } else {
    FCurrentSide = 1 - first;
    FCurrentTooth = static_cast<uint32_t>(p - 7);
  }
}

void TPTeethExtraForm::ButtonNextClick() {
  // Stops a pending automatic step too, so pressing Next during the delay moves by one tooth and
  // not two.
  Timer->stop();
  MoveOnRing(/*forwards=*/true);
  LoadToothPoints();
  UpdateToothInfo();
  // Run for its picture: the number of prominent points depends on the tooth, so the picture may
  // change with it.
  RadioButtonProminentClick();
}

void TPTeethExtraForm::ButtonPrevClick() {
  MoveOnRing(/*forwards=*/false);
  LoadToothPoints();
  UpdateToothInfo();
  RadioButtonProminentClick();
}

// Brings picture, points, status text and buttons in line with the mode and tooth. A change of
// mode selects another index range, so the working copy has to be reloaded.
void TPTeethExtraForm::RadioButtonProminentClick() {
  const char* picture = "\\Icons\\Teeth\\ToothWidth.bmp";
  if (ProminentMode()) {
    // One and two needed points have their own pictures; every other count shows the one for four.
    const int32_t needed = TeethSetupProminentPointCount(FCurrentTooth);
    picture = needed == 1 ? "\\Icons\\Teeth\\ToothProm1.bmp"
                          : (needed == 2 ? "\\Icons\\Teeth\\ToothProm2.bmp" : "\\Icons\\Teeth\\ToothProm4.bmp");
  }
  TeethExtraShowPicture(Image1, picture);
  LoadToothPoints();
  UpdateToothInfo();
  UpdateClearAllButton();
}
