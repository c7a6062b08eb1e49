// The plane-cut form's compact panels of the editions, shown for normal
// users in place of the tabs: the hearing-shell edition's "Plane Cut Ear" and
// "Final Placement" panels, the last-scan edition's plane-offset panel and
// the quick-shell edition's panel; which one shows, and the form's caption,
// size and place, is decided by ArrangeForEdition.

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureUIService.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/FormatText.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

constexpr TTextKey kPlaneCutEarCaption{"Ostrava_PlaneCutEar_Caption", "Plane Cut Ear"};
constexpr TTextKey kFinalPlacementCaption{"Ostrava_FinalPlacement_Caption", "Final Placement"};
// Screen position used only when the document reports no viewport height.
constexpr int kLastFormTop = 510;
// Enters only the placing of the window in ArrangeForEdition; the panel itself is kLastPanelHeight
// high.
constexpr int kLastFormHeight = 330;
constexpr int kLastPanelHeight = 306;
constexpr int kLastPanelWidth = 260;

// Created hidden, so no panel shows before ShowEditionPanel picks one.
QWidget* NewEditionPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->hide();
  return panel;
}

QToolButton* NewSpinArrow(QWidget* parent, const char* name, Qt::ArrowType arrow) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setArrowType(arrow);
  button->setFixedSize(16, 11);
  return button;
}

}  // namespace

// Builds all four panels whatever the edition, so the other methods can use their controls without
// testing for null. The form must already have its vertical layout, since the cast below is not
// checked.
void TOPlaneCutFeatureForm::BuildEditionPanels() {
  auto* frame = static_cast<QVBoxLayout*>(layout());

  PanelEKSkin = NewEditionPanel(this, "PanelEKSkin");
  auto* ek = new QVBoxLayout(PanelEKSkin);
  auto* ekButtons = new QHBoxLayout;
  Button2 = NewButton(PanelEKSkin, "Button2", "Clear", "!Ostrava_PlaneCut_Clear");
  BtnOstravaAuto = NewButton(PanelEKSkin, "BtnOstravaAuto", "&Auto", "!Ostrava_PlaneCut_BtnAuto");
  BtnOstravaAuto->setEnabled(false);
  ekButtons->addWidget(Button2);
  ekButtons->addWidget(BtnOstravaAuto);
  ek->addLayout(ekButtons);
  GroupSettings = NewGroup(PanelEKSkin, "GroupSettings", "Settings", "!Ostrava_PlaneCut_GroupSettings");
  auto* settings = new QGridLayout(GroupSettings);
  Label11 = NewLabel(GroupSettings, "Label11", "Offset", "!Ostrava_PlaneCut_Offset");
  // Runs from -1.0e6 to 1.0e6, starts at -1 and shows two decimals.
  EditOffsetEKSkin = NewRangeEdit<TPBNumEdit>(GroupSettings, "EditOffsetEKSkin", -1.0e6, 1.0e6, -1.0, 2);
  auto* spin = new QWidget(GroupSettings);
  spin->setObjectName(QStringLiteral("SpinButton1"));
  auto* arrows = new QVBoxLayout(spin);
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  SpinButton1Up = NewSpinArrow(spin, "SpinButton1Up", Qt::UpArrow);
  SpinButton1Down = NewSpinArrow(spin, "SpinButton1Down", Qt::DownArrow);
  arrows->addWidget(SpinButton1Up);
  arrows->addWidget(SpinButton1Down);
  settings->addWidget(Label11, 0, 0);
  settings->addWidget(EditOffsetEKSkin, 0, 1);
  settings->addWidget(spin, 0, 2);
  ChBoxSwapCutDirectionEKSkin = NewCheckBox(GroupSettings, "ChBoxSwapCutDirectionEKSkin", "Swap cutting dirrection",
                                            false, "!Ostrava_PlaneCut_Swap");
  settings->addWidget(ChBoxSwapCutDirectionEKSkin, 1, 0, 1, 3);
  ek->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
  frame->addWidget(PanelEKSkin);

  PanelEKSkinFinal = NewEditionPanel(this, "PanelEKSkinFinal");
  auto* fin = new QGridLayout(PanelEKSkinFinal);
  ChBoxEKSkinShowCutLines2 = NewCheckBox(PanelEKSkinFinal, "ChBoxEKSkinShowCutLines2", "Show cut lines", true);
  BtnEKSkinAutoPlace = NewButton(PanelEKSkinFinal, "BtnEKSkinAutoPlace", "Auto Place", "!Ostrava_PlaneCut_AutoPlace");
  Image2 = new QLabel(PanelEKSkinFinal);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image4 = new QLabel(PanelEKSkinFinal);
  Image4->setObjectName(QStringLiteral("Image4"));
  Image4->setAlignment(Qt::AlignCenter);
  ShowPictureFile(Image2, "images\\ostrava\\PlaceElec.bmp");
  ShowPictureFile(Image4, "images\\Ostrava\\PlaceElecTop.bmp");
  Label12 = NewLabel(PanelEKSkinFinal, "Label12", "ID Tag");
  auto* idTag = new QLineEdit(PanelEKSkinFinal);
  idTag->setObjectName(QStringLiteral("EditIDTag"));
  EditIDTag = idTag;
  Label18 = NewLabel(PanelEKSkinFinal, "Label18", "Sticker:");
  // Four separate boxes that SideBoxClick makes exclusive. Unlike radio buttons they can all be
  // off, which means no side is chosen.
  CheckBoxFront = NewCheckBox(PanelEKSkinFinal, "CheckBoxFront", "CheckBoxFront", false);
  CheckBoxRear = NewCheckBox(PanelEKSkinFinal, "CheckBoxRear", "CheckBoxRear", false);
  CheckBoxRight = NewCheckBox(PanelEKSkinFinal, "CheckBoxRight", "CheckBoxRight", false);
  CheckBoxLeft = NewCheckBox(PanelEKSkinFinal, "CheckBoxLeft", "CheckBoxLeft", false);
  TrackBarXOffset = NewTrackBar(PanelEKSkinFinal, "TrackBarXOffset", -5, 5, 1, 0);
  // An offset has no meaning without a side, so the bar stays off until SideBoxClick finds a box
  // checked.
  TrackBarXOffset->setEnabled(false);
  TrackBarXOffset->setToolTip(QStringLiteral("Sticker Offset"));
  fin->addWidget(Image2, 0, 0, 1, 2);
  fin->addWidget(Image4, 1, 0, 1, 2);
  fin->addWidget(ChBoxEKSkinShowCutLines2, 2, 0);
  fin->addWidget(BtnEKSkinAutoPlace, 2, 1);
  fin->addWidget(Label12, 3, 0);
  fin->addWidget(EditIDTag, 3, 1);
  fin->addWidget(Label18, 4, 0, 1, 2);
  fin->addWidget(CheckBoxFront, 5, 0);
  fin->addWidget(CheckBoxRear, 5, 1);
  fin->addWidget(CheckBoxRight, 6, 0);
  fin->addWidget(CheckBoxLeft, 6, 1);
  fin->addWidget(TrackBarXOffset, 7, 0, 1, 2);
  frame->addWidget(PanelEKSkinFinal);

  // Placed by hand: the panel keeps the fixed layout its picture was made
  // for.
  PanelLastPlaneCut = NewEditionPanel(this, "PanelLastPlaneCut");
  PanelLastPlaneCut->setFixedSize(kLastPanelWidth, kLastPanelHeight);
  auto* pictureFrame = new QFrame(PanelLastPlaneCut);
  pictureFrame->setObjectName(QStringLiteral("PanelLastPicture"));
  pictureFrame->setFrameShape(QFrame::Panel);
  pictureFrame->setFrameShadow(QFrame::Sunken);
  // The positions follow from the panel width of 260: the frame is 260 - 16 = 244 wide, leaving 8
  // on either side. Changing the width constant moves the right-hand controls along with it.
  pictureFrame->setGeometry(8, 8, kLastPanelWidth - 16, 200);
  ImageLastPlaneCut = new QLabel(pictureFrame);
  ImageLastPlaneCut->setObjectName(QStringLiteral("ImageLastPlaneCut"));
  // Inset by 2 on each side to stay clear of the sunken border: 240 by 196 within 244 by 200.
  ImageLastPlaneCut->setGeometry(2, 2, kLastPanelWidth - 20, 196);
  // Without its picture the frame stays out rather than empty.
  pictureFrame->setVisible(ShowPictureFile(ImageLastPlaneCut, "images\\BrenmarkScanHandling\\PlaneCut.bmp"));
  CheckBoxLastSwapCutDir = NewCheckBox(PanelLastPlaneCut, "CheckBoxLastSwapCutDir", "Swap cutting direction", false);
  CheckBoxLastSwapCutDir->setGeometry(8, 216, 160, 24);
  ButtonClear = NewButton(PanelLastPlaneCut, "ButtonClear", "Clear", "!Mordana_OPlaneCut_Clear");
  // Starts at 260 - 88 = 172 and is 80 wide, so it ends at 252, the same margin of 8 as the frame
  // above.
  ButtonClear->setGeometry(kLastPanelWidth - 88, 216, 80, 25);
  Label16 = NewLabel(PanelLastPlaneCut, "Label16", "Plane offset");
  Label16->setGeometry(8, 249, kLastPanelWidth - 16, 20);
  ScrollBarLastOffset = new QScrollBar(Qt::Horizontal, PanelLastPlaneCut);
  ScrollBarLastOffset->setObjectName(QStringLiteral("ScrollBarLastOffset"));
  // Positions 0 to 100 stand for plane offsets from -5 to 5 in steps of 0.1, with 50 as zero;
  // ScrollBarLastOffsetChange does the conversion.
  ScrollBarLastOffset->setRange(0, 100);
  ScrollBarLastOffset->setValue(50);
  ScrollBarLastOffset->setGeometry(8, 276, kLastPanelWidth - 16, 20);
  // Connected after the starting value is set, so building the panel does not compute a plane or
  // redraw.
  connect(ScrollBarLastOffset, &QScrollBar::valueChanged, this, [this] { ScrollBarLastOffsetChange(); });
  frame->addWidget(PanelLastPlaneCut);

  PanelKestrelSkin = NewEditionPanel(this, "PanelKestrelSkin");
  auto* kestrel = new QVBoxLayout(PanelKestrelSkin);
  BtnHelp = NewButton(PanelKestrelSkin, "BtnHelp", "Help", "!Mordana_OPlaneCut_Help");
  ChBoxKestrelSwap = NewCheckBox(PanelKestrelSkin, "ChBoxKestrelSwap", "Swap cutting dirrection", false);
  BtnKestrelClear = NewButton(PanelKestrelSkin, "BtnKestrelClear", "Clear", "!Mordana_OPlaneCut_Clear");
  kestrel->addWidget(BtnHelp);
  kestrel->addWidget(ChBoxKestrelSwap);
  kestrel->addWidget(BtnKestrelClear);
  frame->addWidget(PanelKestrelSkin);
}

// Null while the form shows its normal tabs.
QWidget* TOPlaneCutFeatureForm::ShownEditionPanel() const { return FEditionPanel; }

// Shows one panel and hides the others. Null matches none of them, so all four go and the tabs and
// buttons come back.
void TOPlaneCutFeatureForm::ShowEditionPanel(QWidget* panel) {
  for (QWidget* p : {PanelEKSkin, PanelEKSkinFinal, PanelLastPlaneCut, PanelKestrelSkin}) p->setVisible(p == panel);
  FEditionPanel = panel;
  // A panel is the whole client: the tabs and the buttons give way to it.
  TC1->setVisible(!panel);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) button->setVisible(!panel);
  // The layout has to take in the changed visibility first, or adjustSize would work from the old
  // contents.
  if (layout()) layout()->activate();
  adjustSize();
}

void TOPlaneCutFeatureForm::ArrangeForEdition() {
  const TGlobalMordanaProperty& app = GlobalMordanaProperty();
  // Level 0 is the normal user. For any other level no panel is chosen and the tabs stay.
  const bool normal = app.UserLevel == 0;
  // Null when the owner is not a TAssyForm; the last-scan branch tests it before asking for the
  // skin.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  QWidget* panel = nullptr;
  if (app.Edition == 1) {
    // Without the hearing-shell skin no document is its impression
    // document: every document gets the final placement.
    if (normal) panel = PanelEKSkinFinal;
    // Edition 1 changes the caption for every user level, even where the tabs stay in view.
    setWindowTitle(QString::fromStdString(FormText(FAssemblyForm, kFinalPlacementCaption)));
    Label12->setVisible(true);
    EditIDTag->setVisible(true);
  } else if (app.Edition == 7 && normal && document && document->GetSkin()) {
    panel = PanelLastPlaneCut;
  } else if (app.Edition == 15 && normal) {
    panel = PanelKestrelSkin;
    GiveHelpButtonGlyph(BtnHelp, GetHelpImageSmall(0));
  }
  ShowEditionPanel(panel);
  // Past this point document is known to be non-null, because this panel is chosen only after that
  // test.
  if (panel != PanelLastPlaneCut) return;
  {
    // Blocked because setValue emits nothing when the value stays the same. The handler is called
    // by hand below, so it runs exactly once either way.
    const QSignalBlocker block(ScrollBarLastOffset);
    // The inverse of the conversion in ScrollBarLastOffsetChange: an offset of -1 gives (-1 + 5) *
    // 100 / 10 = 40. The bar clamps to its range, so 7 gives 120 and ends at 100.
    ScrollBarLastOffset->setValue(static_cast<int>(std::nearbyint((EditOffset->GetValue() + 5) * 100 / 10)));
  }
  // Writes the bar's position back to EditOffset, which rounds the offset to tenths and limits it:
  // the 7 above becomes 5.
  ScrollBarLastOffsetChange();
  // Low in the document, just right of its feature tree.
  const TPoint viewOrigin = document->ClientToScreen({0, 0});
  TPoint viewport{0, 0};
  document->GetViewportSize(viewport);
  // With the view starting at 100 and 900 high, the top is 100 + 900 - 330 + 30 = 700. A viewport
  // without height falls back to the fixed position.
  const int top = viewport.Y > 0 ? viewOrigin.Y + viewport.Y - kLastFormHeight + 30 : kLastFormTop;
  move(viewOrigin.X + 60, top);
}

void TOPlaneCutFeatureForm::GroupSettingsCollapse() {
  const int frameHeight = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  // The height is fixed by hand, so it must be worked out again each time the group folds or
  // unfolds. A group at 40 with height 100 and a frame of 1 gives 40 + 100 + 1 + 35 = 176.
  PanelEKSkin->setFixedHeight(GroupSettings->y() + GroupSettings->height() + frameHeight + 35);
  if (layout()) layout()->activate();
  adjustSize();
}

// ---- Sticker sides

void TOPlaneCutFeatureForm::SideBoxClick(QCheckBox* box) {
  // Clearing the other boxes below can signal back into this method; the flag stops those calls
  // from clearing the box just clicked.
  if (FSideUpdating) return;
  FSideUpdating = true;
  for (QCheckBox* side : {CheckBoxFront, CheckBoxRear, CheckBoxRight, CheckBoxLeft})
    if (side != box) side->setChecked(false);
  FSideUpdating = false;
  // Comes after the others are cleared. Going from Front to Rear leaves the bar on and the side at
  // 1; clicking Rear again turns the bar off and makes the side -1.
  TrackBarXOffset->setEnabled(box->isChecked());
  SyncSkinSide();
}

void TOPlaneCutFeatureForm::TrackBarXOffsetChange() { SyncSkinSide(); }

// Reads the state from the controls each time, so a side or an offset change can both use it.
// StickerSide and StickerOffset are kept in the form even when there is no sticker to pass them
// to.
void TOPlaneCutFeatureForm::SyncSkinSide() {
  StickerSide = CheckBoxFront->isChecked()   ? 0
                : CheckBoxRear->isChecked()  ? 1
                : CheckBoxRight->isChecked() ? 2
                : CheckBoxLeft->isChecked()  ? 3
                                             : -1;
  StickerOffset = TrackBarXOffset->value();
  if (IHearingShellSticker* sticker = SkinSticker()) {
    sticker->SetStickerSide(StickerSide);
    sticker->SetStickerOffset(StickerOffset);
  }
}

// Each step may fail: another edition, an owner that is not a document, a skin without placement
// or no such item. All of them give null, and callers then skip the sticker.
IHearingShellSticker* TOPlaneCutFeatureForm::SkinSticker() const {
  if (GlobalMordanaProperty().Edition != 1) return nullptr;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  const auto* skin = document ? dynamic_cast<IHearingShellPlacement*>(document->GetSkin()) : nullptr;
  // The item is found by this literal name, so it has to match the name used in the feature tree.
  TFeatureTreeItem* item = skin ? skin->NamedItem("Sticker Indent") : nullptr;
  return item ? dynamic_cast<IHearingShellSticker*>(item->GetData()) : nullptr;
}

// The opposite direction to SyncSkinSide: the sticker's own offset is brought into the bar. The
// chosen side is not read back.
void TOPlaneCutFeatureForm::TakeSkinStickerOffset() {
  IHearingShellSticker* sticker = SkinSticker();
  if (!sticker) return;
  TrackBarXOffset->setEnabled(CheckBoxFront->isChecked() || CheckBoxRear->isChecked() || CheckBoxRight->isChecked() ||
                              CheckBoxLeft->isChecked());
  // Without the block, setting the bar would signal a change and write the value straight back to
  // the sticker.
  const QSignalBlocker block(TrackBarXOffset);
  TrackBarXOffset->setValue(sticker->GetStickerOffset());
  // Taken from the bar and not from the sticker, so it is already limited to the bar's range of -5
  // to 5.
  StickerOffset = TrackBarXOffset->value();
}

// ---- Last-scan panel

void TOPlaneCutFeatureForm::ScrollBarLastOffsetChange() {
  // Position 75 gives 75 * 10 / 100 - 5 = 2.5. EditOffset holds the offset even though its tab is
  // hidden behind the panel.
  EditOffset->SetValue(ScrollBarLastOffset->value() * 10.0 / 100.0 - 5);
  ComputeFormPlane();
  // The label shows five times the stored offset, so 2.5 reads "12.5 mm".
  Label16->setText(QStringLiteral("Plane offset: ") +
                   QString::fromStdString(Format("%3.1f mm", {EditOffset->GetValue() * 5})));
  Redraw();
}

void TOPlaneCutFeatureForm::CheckBoxLastSwapCutDirClick() {
  // Mirrors the offset about zero: position 30 becomes 70, so -2 turns into 2. The bar's signal
  // then updates the offset and the label.
  ScrollBarLastOffset->setValue(100 - ScrollBarLastOffset->value());
  // Needed although the bar's handler does the same: at position 50 the mirrored value is equal,
  // no signal comes, and the plane would not be computed again.
  ComputeFormPlane();
  Redraw();
}

// ---- Quick-shell panel

void TOPlaneCutFeatureForm::BtnHelpClick() { ShowHelp(AsObject(), 0); }
