/*
 * Builds the settings page for a report made of captures, text and difference maps, and connects
 * it to a report component that holds the items and writes the document. The component reaches
 * back through callbacks to render views, draw 2D pictures, read rich text and save or restore the
 * feature tree's state. Handlers find the chosen item through the list's current row, change it,
 * refresh the list and clear ReportUpToDate; WriteReport sets that flag, so OK can skip a second
 * run. FormShow records the tree state and camera before an item can move the view, and
 * RestoreShowState puts them back on closing.
 */
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <limits>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/voBaseFeatureFormUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/ibWordComponentA.h"
#include "inspection/qeRichTextRTF.h"
#include "inspection/qt/RichTextDocumentUnit.h"
#include "inspection/qt/qeReportComponentA.h"
#include "inspection/qt/qeReportTextFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "view/ibCamera.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/ViewRenderingQt.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TPGenerateReportFeatureForm);

namespace {

// The combo's entries, upper-cased, and the item kinds they add.
struct TAddKind {
  // Must equal the combo text after toUpper, character for character. "Text" becomes "TEXT" and
  // gives rkText, while a caption without a row here leaves the kind at 0, and
  // BtnAddReportItemClick then adds nothing.
  const char* Upper;
  int Kind;
};
constexpr TAddKind kReportAddKinds[] = {{"SCREEN CAPTURE (3D)", rk3DCapture},
                                        {"SCREEN CAPTURE (2D)", rk2DCapture},
                                        {"TEXT", rkText},
                                        {"DIFFERENCE MAP", rkDifference}};

// Clears a flag when the scope ends, also by an exception.
struct TReportAnimationFlagGuard {
  // The destructor writes false rather than the earlier value, so guards on the same flag must not
  // be nested: the inner one would clear it for the outer one.
  explicit TReportAnimationFlagGuard(bool& flag) : Flag(flag) { Flag = true; }
  ~TReportAnimationFlagGuard() { Flag = false; }
  // A copy would clear the flag at its own end while the first guard is still in scope.
  TReportAnimationFlagGuard(const TReportAnimationFlagGuard&) = delete;
  TReportAnimationFlagGuard& operator=(const TReportAnimationFlagGuard&) = delete;
  // Held by reference, so the flag has to outlive the guard.
  bool& Flag;
};

}  // namespace

// CaptureTreeState and ApplyTreeState both pass TAssyForm::KindOf(item) here, so a feature is read
// and reset with a state object of the same type. A kind that keeps more than the common state
// needs its own case, or it gets the plain TFeatureFormState.
std::unique_ptr<TFeatureFormState> TPGenerateReportFeatureForm::NewFormState(int32_t Kind) {
  switch (Kind) {
    case afPModel:
      return std::make_unique<TPFacetModelFeatureFormState>();
    case afP2DSlice:
      return std::make_unique<TP2DSliceFeatureFormState>();
    case afOLastStandardAlignment:
      return std::make_unique<TOLastStandardAlignmentFeatureFormState>();
    default:
      return std::make_unique<TFeatureFormState>();
  }
}

// The order matters: the component exists before the body runs, the widgets are made next, the
// component is then pointed at them, and the signals are connected last. The closing UpdateButtons
// call needs all of these.
TPGenerateReportFeatureForm::TPGenerateReportFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window), qeReportComponentA1(std::make_unique<TqeReportComponentA>()) {
  setWindowTitle(QStringLiteral("Generate Report"));
  auto* layout = new QVBoxLayout(PanelSettings);

  auto* paths = new QGridLayout();
  // The edit and button come in as references to pointers, so each call fills two of the form's
  // members. The button gets no handler here; its click is connected further down, once both rows
  // exist.
  const auto pathRow = [&](int row, const char* caption, const char* editName, const char* buttonName, QLineEdit*& edit,
                           QPushButton*& button) {
    paths->addWidget(new QLabel(QString::fromLatin1(caption), PanelSettings), row, 0);
    edit = new QLineEdit(PanelSettings);
    edit->setObjectName(QString::fromLatin1(editName));
    paths->addWidget(edit, row, 1);
    button = NewButton(PanelSettings, buttonName, "...", nullptr);
    paths->addWidget(button, row, 2);
  };
  pathRow(0, "Template document", "EditTemplateDocumentPath", "BtnSelectTemplateDocument", EditTemplateDocumentPath,
          BtnSelectTemplateDocument);
  pathRow(1, "Output document", "EditOutputDocumentPath", "BtnSelectOutputDocument", EditOutputDocumentPath,
          BtnSelectOutputDocument);
  layout->addLayout(paths);

  // Starts checked. While it is checked, selecting an item shows its picture and the live view
  // stays put; unchecked, selecting an item moves the tree and camera to the state stored with it.
  chboxShowScreenCapturePreview =
      NewCheckBox(PanelSettings, "chboxShowScreenCapturePreview", "Show screen capture preview images", true);
  chboxSkip = NewCheckBox(PanelSettings, "chboxSkip", "Skip", false);
  layout->addWidget(chboxShowScreenCapturePreview);
  layout->addWidget(chboxSkip);

  auto* addRow = new QHBoxLayout();
  ComboBoxReportItemType = new QComboBox(PanelSettings);
  ComboBoxReportItemType->setObjectName(QStringLiteral("ComboBoxReportItemType"));
  // These texts are looked up by their upper-cased form in kReportAddKinds, so a changed caption
  // needs the same change in that table. The position in the list plays no part in the lookup.
  ComboBoxReportItemType->addItems({QStringLiteral("Screen capture (3D)"), QStringLiteral("Screen capture (2D)"),
                                    QStringLiteral("Text"), QStringLiteral("Difference map")});
  ComboBoxReportItemType->setCurrentIndex(0);
  BtnAddReportItem = NewButton(PanelSettings, "BtnAddReportItem", "Add", nullptr);
  addRow->addWidget(ComboBoxReportItemType, 1);
  addRow->addWidget(BtnAddReportItem);
  layout->addLayout(addRow);

  FListSlot = new QWidget(PanelSettings);
  auto* slot = new QVBoxLayout(FListSlot);
  slot->setContentsMargins(0, 0, 0, 0);
  ListBoxReportItems = new QListWidget(FListSlot);
  ListBoxReportItems->setObjectName(QStringLiteral("ListBoxReportItems"));
  ListBoxReportItems->setSelectionMode(QAbstractItemView::SingleSelection);
  // Sends the list's key presses through eventFilter first, which is where Delete and Ctrl or Alt
  // with the arrow keys are handled.
  ListBoxReportItems->installEventFilter(this);
  slot->addWidget(ListBoxReportItems);
  layout->addWidget(FListSlot, 1);

  auto* listButtons = new QHBoxLayout();
  BtnClear = NewButton(PanelSettings, "BtnClear", "C&lear", nullptr);
  BtnDelete = NewButton(PanelSettings, "BtnDelete", "Delete", nullptr);
  BtnApplyChangesToReportItem = NewButton(PanelSettings, "BtnApplyChangesToReportItem", "Change", nullptr);
  listButtons->addWidget(BtnClear);
  listButtons->addWidget(BtnDelete);
  listButtons->addWidget(BtnApplyChangesToReportItem);
  layout->addLayout(listButtons);

  // Builds the same scale and caption rows for 3D and 2D captures. The scale starts at 48 percent,
  // and the spin and edit members are filled through the reference parameters.
  const auto captureGroup = [&](const char* name, const char* caption, const char* spinName, const char* editName,
                                TPBSpinEdit*& spin, QLineEdit*& edit) {
    TvoGroup* group = NewGroup(PanelSettings, name, caption, nullptr);
    auto* rows = new QGridLayout(group);
    rows->addWidget(new QLabel(QStringLiteral("Scale (% of page width)"), group), 0, 0);
    // The scale has no limits.
    spin = NewSpinEdit(group, spinName, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 48);
    rows->addWidget(spin, 0, 1);
    rows->addWidget(new QLabel(QStringLiteral("Caption"), group), 1, 0);
    edit = new QLineEdit(group);
    edit->setObjectName(QString::fromLatin1(editName));
    rows->addWidget(edit, 1, 1);
    layout->addWidget(group);
    return group;
  };
  GroupScreenCapture3D =
      captureGroup("GroupScreenCapture3D", "Screen capture (3D)", "PBSpinEditScaleScreenCapture3D",
                   "EditScreenCaptureCaption3D", PBSpinEditScaleScreenCapture3D, EditScreenCaptureCaption3D);
  GroupScreenCapture2D =
      captureGroup("GroupScreenCapture2D", "Screen capture (2D)", "PBSpinEditScaleScreenCapture2D",
                   "EditScreenCaptureCaption2D", PBSpinEditScaleScreenCapture2D, EditScreenCaptureCaption2D);
  GroupText = NewGroup(PanelSettings, "GroupText", "Text", nullptr);
  {
    auto* rows = new QVBoxLayout(GroupText);
    BtnEditText = NewButton(GroupText, "BtnEditText", "Write", nullptr);
    MemoDisplayText = new QPlainTextEdit(GroupText);
    MemoDisplayText->setObjectName(QStringLiteral("MemoDisplayText"));
    // The memo just shows the text; changes go through BtnEditTextClick and the separate text
    // editor.
    MemoDisplayText->setReadOnly(true);
    MemoDisplayText->setMaximumHeight(60);
    rows->addWidget(BtnEditText);
    rows->addWidget(MemoDisplayText);
  }
  layout->addWidget(GroupText);

  GroupPreview = NewGroup(PanelSettings, "GroupPreview", "Preview", nullptr);
  {
    auto* rows = new QVBoxLayout(GroupPreview);
    Image1 = new QLabel(GroupPreview);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Fixing the size also resizes the label at once, so width() and height() already give 191 and
    // 111 when the component's preview size is taken from them below, before any layout has run.
    Image1->setFixedSize(191, 111);
    rows->addWidget(Image1);
  }
  layout->addWidget(GroupPreview);
  BtnPreviewReport = NewButton(PanelSettings, "BtnPreviewReport", "Preview", nullptr);
  layout->addWidget(BtnPreviewReport);
  BuildCompactPanel();

  // The component over the list, the view and the tree.
  TqeReportComponentA& r = *qeReportComponentA1;
  r.ItemsListBox = ListBoxReportItems;
  r.PreviewBitmapWidth = Image1->width();
  r.PreviewBitmapHeight = Image1->height();
  r.ScreenCapture3DWidth = 1024;
  r.ScreenCapture3DHeight = 650;
  r.GetTreeStateCallback = [this](TTreeState& s) { CaptureTreeState(s); };
  r.SetTreeStateCallback = [this](const TTreeState& s) { ApplyTreeState(s); };
  ShowTreeState = std::make_unique<TTreeState>();
  TextForm = std::make_unique<TReportTextForm>();
  // Reads the item's stored bytes in place through a string view, without copying them first. A
  // null item or one without a stream gives an empty TRichText, so the callbacks built on this
  // need no check of their own.
  const auto storedText = [](const TReportItemPointer* item) {
    if (item == nullptr || !item->RichText) return TRichText();
    return RichTextOfStream(
        std::string_view(reinterpret_cast<const char*>(item->RichText->Memory()), item->RichText->Bytes().size()));
  };
  // Items that are not text get a null document, which tells them apart from a text item that is
  // merely empty.
  r.RichTextCallback = [storedText](std::unique_ptr<QTextDocument>& edit, TReportItemPointer* item) {
    edit = item != nullptr && item->Kind == rkText ? RichTextToDocument(storedText(item)) : nullptr;
  };
  r.TntRichTextCallback = [storedText](std::unique_ptr<TRichText>& edit, TReportItemPointer* item) {
    edit = std::make_unique<TRichText>(storedText(item));
  };
  // The picture is left untouched for other item kinds and when no document or renderer is there.
  r.ScreenCapture3DCallback = [this](TPicture& bitmap, TReportItemPointer* item) {
    if (item == nullptr || item->Kind != rk3DCapture) return;
    auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
    if (document == nullptr || document->GetRenderer() == nullptr) return;
    // A view that cannot render leaves the picture blank rather than
    // ending the report.
    try {
      RenderViewToBitmap(bitmap, *document->GetRenderer(), /*SuspendDisplaySwitch=*/false,
                         [document] { document->Redraw(); });
    } catch (const Exception& e) {
      ShowMessageWide(e.what());
    }
  };
  // The result is false for other kinds and also when no feature form drew anything, so the caller
  // can tell an absent drawing from a made one.
  r.ScreenCapture2DCallback = [this](TEnhancedMetafile& metafile, TReportItemPointer* item) {
    return item != nullptr && item->Kind == rk2DCapture && Capture2D(metafile);
  };
  r.ConvertWideStringsToRichEditCallback = [](std::unique_ptr<TRichText>& edit, const std::vector<std::string>& lines) {
    edit = std::make_unique<TRichText>(TReportTextForm::MakeTitledRichEdit(lines));
  };

  FPopupMenu.Add("PopupMenuMR_Add3DScreenShot", "Add 3D screen shot",
                 [this](TObject*) { PopupMenuMR_Add3DScreenShotClick(); });
  FPopupMenu.Add("PopupMenuMR_Add2DScreenShot", "Add 2D screen shot",
                 [this](TObject*) { PopupMenuMR_Add2DScreenShotClick(); });

  connect(BtnAddReportItem, &QPushButton::clicked, this, [this] { BtnAddReportItemClick(); });
  connect(ComboBoxReportItemType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxReportItemTypeChange(); });
  // itemClicked comes from the mouse alone, so code that selects a row calls
  // ListBoxReportItemsClick itself when it wants the item shown. currentRowChanged also comes from
  // changes made in code, and it keeps the buttons in step.
  connect(ListBoxReportItems, &QListWidget::itemClicked, this, [this] { ListBoxReportItemsClick(); });
  connect(ListBoxReportItems, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(BtnApplyChangesToReportItem, &QPushButton::clicked, this, [this] { BtnApplyChangesToReportItemClick(); });
  connect(BtnEditText, &QPushButton::clicked, this, [this] { BtnEditTextClick(); });
  connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnPreviewReport, &QPushButton::clicked, this, [this] { BtnPreviewReportClick(); });
  connect(BtnSelectTemplateDocument, &QPushButton::clicked, this, [this] { SelectDocument(true); });
  connect(BtnSelectOutputDocument, &QPushButton::clicked, this, [this] { SelectDocument(false); });
  // Covers typing as well as the setText call in SelectDocument: a report written to or from
  // another path no longer counts as current.
  connect(EditTemplateDocumentPath, &QLineEdit::textChanged, this, [this] { ReportUpToDate = false; });
  connect(EditOutputDocumentPath, &QLineEdit::textChanged, this, [this] { ReportUpToDate = false; });
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { RestoreShowState(); });
  // Matches the combo's entry 0, the 3D capture. The combo's signal was connected after that index
  // was set, so it has not shown a group by itself.
  ShowGroupOfKind(rk3DCapture);
  UpdateButtons();
}

TPGenerateReportFeatureForm::~TPGenerateReportFeatureForm() {
  // The list goes with the widgets; the component must not touch it after.
  qeReportComponentA1->ItemsListBox = nullptr;
}

void TPGenerateReportFeatureForm::FormShow() {
  // The theme goes on before the base part's first placement ends the
  // first show.
  if (FirstShow() && GlobalMordanaProperty().Edition == kReportQualityAssuranceEdition && FAssemblyForm)
    FAssemblyForm->ApplyTheme(AsObject());
  TPFeatureForm::FormShow();
  ArrangeForEdition();
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  // Null when there is no document; ListBoxReportItemsClick tests for that before it asks for a
  // repaint.
  qeReportComponentA1->OpenGLwindow = document != nullptr ? document->GetView() : nullptr;
  UpdateButtons();
  qeReportComponentA1->ClearPreviews();
  // The snapshot of tree and camera must be taken before ListBoxReportItemsClick below, which can
  // move both to an item's stored state. Taken later, RestoreShowState would bring back the item's
  // view instead of the user's.
  ShowTreeState = qeReportComponentA1->GetTreeState();
  qeReportComponentA1->GetView(ShowCamera, ShowTransform);
  if (SelectedIndex() >= 0) ListBoxReportItemsClick();
  // The model may have changed while the form was hidden, so an earlier report is not reused after
  // a new show.
  ReportUpToDate = false;
}

// Gives -1 both for no selection and for a row the component has no item for. With 3 items, row 2
// is returned as 2 and row 3 gives -1, so callers can pass a result of 0 or more straight to
// GetItem.
int TPGenerateReportFeatureForm::SelectedIndex() const {
  const int row = ListBoxReportItems->currentRow();
  return row >= 0 && row < qeReportComponentA1->GetCount() ? row : -1;
}

void TPGenerateReportFeatureForm::Select(int Index) {
  ListBoxReportItems->setCurrentRow(Index);
  // Needed besides the currentRowChanged connection, because that signal stays silent when the row
  // number is the same as before even though the item on it may be a new one.
  UpdateButtons();
}

// Keeps the user's row across the refresh. If the list has become shorter than that row, the
// selection is left as the refresh made it.
void TPGenerateReportFeatureForm::RefreshList() {
  const int row = ListBoxReportItems->currentRow();
  qeReportComponentA1->RefreshItemsList();
  if (row >= 0 && row < ListBoxReportItems->count()) ListBoxReportItems->setCurrentRow(row);
}

// Apply and Clear need at least one item, Delete and Change need a selected one, and the text
// button needs a selected text item, the same test BtnEditTextClick makes. The compact panel's
// buttons copy the state of the main ones, so they are set after them.
void TPGenerateReportFeatureForm::UpdateButtons() {
  const bool items = qeReportComponentA1->GetCount() > 0;
  const int index = SelectedIndex();
  const TReportItemPointer* item = index >= 0 ? qeReportComponentA1->GetItem(index) : nullptr;
  BtnApply->setEnabled(items);
  BtnClear->setEnabled(items);
  BtnOK->setEnabled(true);
  BtnCancel->setEnabled(true);
  BtnDelete->setEnabled(item != nullptr);
  BtnApplyChangesToReportItem->setEnabled(item != nullptr);
  BtnEditText->setEnabled(item != nullptr && item->Kind == rkText);
  btnSorvikSkinStdCompareDelete->setEnabled(BtnDelete->isEnabled());
  btnSorvikSkinStdCompareClear->setEnabled(BtnClear->isEnabled());
  btnSorvikSkinStdCompareEdit->setEnabled(BtnEditText->isEnabled());
  // Copying the check mark must not look like a click by the user, so the box's signals are held
  // back until the end of the method.
  const QSignalBlocker quiet(chboxSorvikSkinSkip);
  chboxSorvikSkinSkip->setChecked(chboxSkip->isChecked());
}

// A difference map has no settings of its own, so for rkDifference all three groups are hidden.
void TPGenerateReportFeatureForm::ShowGroupOfKind(int Kind) {
  GroupText->setVisible(Kind == rkText);
  GroupScreenCapture3D->setVisible(Kind == rk3DCapture);
  GroupScreenCapture2D->setVisible(Kind == rk2DCapture);
}

void TPGenerateReportFeatureForm::ComboBoxReportItemTypeChange() {
  const std::string upper = ComboBoxReportItemType->currentText().toUpper().toStdString();
  int kind = 0;
  for (const TAddKind& k : kReportAddKinds)
    if (upper == k.Upper) kind = k.Kind;
  ShowGroupOfKind(kind);
}

// Shared by the Add button, which passes Display as true, and the popup menu, which passes false
// and so adds items without showing each one.
void TPGenerateReportFeatureForm::AddCapture(bool ThreeD, bool Display) {
  TqeReportComponentA& r = *qeReportComponentA1;
  TReportItemPointer* item = ThreeD ? r.Add3DCaptureItem() : r.Add2DCaptureItem();
  // Scale and caption go into the item before it is displayed. ListBoxReportItemsClick copies the
  // item's values back into these same edits, so filling the item later would lose what the user
  // typed.
  item->Scale = (ThreeD ? PBSpinEditScaleScreenCapture3D : PBSpinEditScaleScreenCapture2D)->GetValue();
  item->Text = (ThreeD ? EditScreenCaptureCaption3D : EditScreenCaptureCaption2D)->text().toStdString();
  r.RefreshItemsList();
  // The new item is taken to be the last one: with 4 items after the add, row 3 is selected.
  Select(r.GetCount() - 1);
  ReportUpToDate = false;
  if (Display) {
    update();
    if (isVisible()) ListBoxReportItemsClick();
  }
}

void TPGenerateReportFeatureForm::BtnAddReportItemClick() {
  const std::string upper = ComboBoxReportItemType->currentText().toUpper().toStdString();
  int kind = 0;
  for (const TAddKind& k : kReportAddKinds)
    if (upper == k.Upper) kind = k.Kind;
  if (kind == 0) return;
  ShowGroupOfKind(kind);
  TqeReportComponentA& r = *qeReportComponentA1;
  if (kind == rk3DCapture || kind == rk2DCapture) {
    AddCapture(kind == rk3DCapture, true);
    return;
  }
  if (kind == rkText) {
    TReportItemPointer* item = r.AddTextItem("", 0);
    // A new text item starts with an empty stream, and BtnEditTextClick fills it later. The memo
    // is cleared because it may still show the text of another item.
    item->RichText = std::make_unique<TMemoryStream>();
    MemoDisplayText->clear();
  } else {
    r.AddDifferenceItem();
  }
  r.RefreshItemsList();
  Select(r.GetCount() - 1);
  ReportUpToDate = false;
  update();
  if (isVisible()) ListBoxReportItemsClick();
}

void TPGenerateReportFeatureForm::PopupMenuMR_Add3DScreenShotClick() { AddCapture(true, false); }
void TPGenerateReportFeatureForm::PopupMenuMR_Add2DScreenShotClick() { AddCapture(false, false); }

// A missing picture or one without width or height clears the label, so the preview of the item
// selected before does not stay on screen. Otherwise the picture passes through PNG bytes in
// memory, the form in which ShowPicture takes it.
void TPGenerateReportFeatureForm::ShowPreview(TReportItemPointer* Item) {
  TPicture* picture = qeReportComponentA1->GetPreview(Item);
  if (picture == nullptr || picture->Width() <= 0 || picture->Height() <= 0) {
    Image1->clear();
    return;
  }
  const std::vector<uint8_t> png = picture->SaveToPNGMemory();
  ShowPicture(Image1, png.data(), png.size());
}

// Shows the selected item either as a picture or, with previews off, in the live view. The
// settings group switches to the item's kind first, so the edits filled below are the ones the
// user sees.
void TPGenerateReportFeatureForm::ListBoxReportItemsClick() {
  UpdateButtons();
  const int index = SelectedIndex();
  if (index < 0) return;
  TqeReportComponentA& r = *qeReportComponentA1;
  TReportItemPointer* item = r.GetItem(index);
  ShowGroupOfKind(item->Kind);
  const bool previews = chboxShowScreenCapturePreview->isChecked();
  bool redraw = false;
  switch (item->Kind) {
    case rkText:
      if (previews) {
        ShowPreview(item);
      } else {
        MemoDisplayText->setPlainText(QString::fromStdString(item->Text));
        // Text has no view of its own here, so the live view goes back to the state recorded in
        // FormShow.
        RestoreShowState();
        redraw = true;
      }
      break;
    case rkDifference:
      // A difference map is shown as a picture whatever the preview box says.
      ShowPreview(item);
      break;
    case rk3DCapture:
    case rk2DCapture: {
      // Loading scale and caption from the item is what lets Change write them back later without
      // altering a value the user left alone.
      const bool threeD = item->Kind == rk3DCapture;
      (threeD ? PBSpinEditScaleScreenCapture3D : PBSpinEditScaleScreenCapture2D)->SetValue(item->Scale);
      (threeD ? EditScreenCaptureCaption3D : EditScreenCaptureCaption2D)->setText(QString::fromStdString(item->Text));
      if (previews) {
        ShowPreview(item);
      } else {
        // An item may lack a stored state. The tree state is applied on its own, but camera and
        // transform are applied only when both are there.
        if (item->TreeState) r.SetTreeState(*item->TreeState);
        if (item->Camera && item->ObjectTransform) r.SetView(*item->Camera, *item->ObjectTransform, true, true);
        redraw = true;
      }
      break;
    }
    default:
      MemoDisplayText->setPlainText(QString::fromStdString(item->Text));
      RestoreShowState();
      redraw = true;
  }
  // One repaint after tree and camera are both in place, instead of one for each step.
  if (redraw && r.OpenGLwindow != nullptr) r.OpenGLwindow->Invalidate();
}

// Writes scale and caption back for capture items; the camera and tree state stored with the item
// stay as they were. For other kinds it just refreshes the list and marks the report as out of
// date.
void TPGenerateReportFeatureForm::BtnApplyChangesToReportItemClick() {
  const int index = SelectedIndex();
  if (index >= 0) {
    TReportItemPointer* item = qeReportComponentA1->GetItem(index);
    if (item->Kind == rk3DCapture || item->Kind == rk2DCapture) {
      const bool threeD = item->Kind == rk3DCapture;
      item->Scale = (threeD ? PBSpinEditScaleScreenCapture3D : PBSpinEditScaleScreenCapture2D)->GetValue();
      item->Text = (threeD ? EditScreenCaptureCaption3D : EditScreenCaptureCaption2D)->text().toStdString();
    }
  }
  RefreshList();
  ReportUpToDate = false;
}

// Returns true only when the editor was accepted and the item changed. No selection, an item of
// another kind and a cancelled editor all give false and leave ReportUpToDate alone.
bool TPGenerateReportFeatureForm::BtnEditTextClick() {
  const int index = SelectedIndex();
  if (index < 0) return false;
  TReportItemPointer* item = qeReportComponentA1->GetItem(index);
  if (item->Kind != rkText) return false;
  // The editor works on a copy, so that Cancel leaves the item as it was.
  TMemoryStream edited(item->RichText ? item->RichText->Bytes() : std::vector<uint8_t>());
  if (!TextForm->Edit(edited)) return false;
  item->RichText = std::make_unique<TMemoryStream>(edited.TakeBytes());
  // The plain text is kept beside the rich text, for the memo that cannot show formatting.
  item->Text = TextForm->PlainText;
  MemoDisplayText->setPlainText(QString::fromStdString(item->Text));
  // The old preview shows the old wording, so it has to go before ListBoxReportItemsClick asks for
  // a preview again.
  item->Preview.reset();
  ListBoxReportItemsClick();
  RefreshList();
  ReportUpToDate = false;
  return true;
}

void TPGenerateReportFeatureForm::BtnDeleteClick() {
  const int index = SelectedIndex();
  if (index >= 0) qeReportComponentA1->DeleteItem(index);
  UpdateButtons();
  ReportUpToDate = false;
}

void TPGenerateReportFeatureForm::BtnClearClick() {
  qeReportComponentA1->ClearItems();
  UpdateButtons();
  ReportUpToDate = false;
}

// The target row is not checked here. Up from row 0 asks for -1, and the result of MoveItem
// decides whether the selection follows and the report goes out of date.
void TPGenerateReportFeatureForm::btnUpClick(bool Up) {
  const int index = SelectedIndex();
  if (index < 0) return;
  const int to = Up ? index - 1 : index + 1;
  if (qeReportComponentA1->MoveItem(index, to)) {
    Select(to);
    ReportUpToDate = false;
  }
}

// True means the key is used up. Moving an item still returns false, because eventFilter then
// makes the one-row step that completes the move.
bool TPGenerateReportFeatureForm::ListBoxReportItemsKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  const int index = SelectedIndex();
  if (index < 0) return false;
  if (Key == Qt::Key_Delete) {
    BtnDeleteClick();
    return true;
  }
  if ((Key == Qt::Key_Up || Key == Qt::Key_Down) && (Modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
    const int to = Key == Qt::Key_Up ? index - 1 : index + 1;
    // The list's own step then moves the selection onto the moved item.
    if (qeReportComponentA1->MoveItem(index, to)) {
      // Puts the selection on the old row, so that the step in eventFilter ends on the moved item.
      // Ctrl+Up on row 2 moves the item to row 1, sets row 2 here, and the step then goes from 2
      // to 1.
      ListBoxReportItems->setCurrentRow(index);
      ReportUpToDate = false;
    }
  }
  return false;
}

bool TPGenerateReportFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBoxReportItems && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (ListBoxReportItemsKeyDown(key->key(), key->modifiers())) return true;
    // The list moves the selection one step; the modifiers would stop it.
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      const int row = ListBoxReportItems->currentRow() + (key->key() == Qt::Key_Up ? -1 : 1);
      // At either end the target falls outside the list, for example -1 for Up on row 0, and the
      // selection stays where it is.
      if (row >= 0 && row < ListBoxReportItems->count()) ListBoxReportItems->setCurrentRow(row);
      UpdateButtons();
      // The event stops here, or the list would handle the same key press again.
      return true;
    }
  }
  return TPFeatureForm::eventFilter(watched, event);
}

// Does nothing while the preview box is checked, since selecting an item then shows pictures
// instead of moving the view. Camera and transform go back as a pair or not at all.
void TPGenerateReportFeatureForm::RestoreShowState() {
  if (chboxShowScreenCapturePreview->isChecked()) return;
  if (ShowTreeState) qeReportComponentA1->SetTreeState(*ShowTreeState);
  if (ShowCamera && ShowTransform) qeReportComponentA1->SetView(*ShowCamera, *ShowTransform, true, true);
}

// Saves tree and camera, lets the component generate the report, and puts both back, since the
// captures may need other states of the model. Close is true for OK and false for the preview
// button.
void TPGenerateReportFeatureForm::WriteReport(bool Close) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TqeReportComponentA& r = *qeReportComponentA1;
  const std::unique_ptr<TTreeState> tree = r.GetTreeState();
  std::unique_ptr<TCamera> camera;
  std::unique_ptr<TObjectTransform> transform;
  r.GetView(camera, transform);
  // The paths are read from the edits at this moment, so a typed path counts as much as one picked
  // in the file dialog.
  r.TemplateWordFilename = EditTemplateDocumentPath->text().toStdString();
  r.OutputWordFilename = EditOutputDocumentPath->text().toStdString();
  // The program's store, asked afresh: it may come and go with the window.
  r.MultiLanguageSupportComponent = GlobalLanguageSupport();
  r.ProgressGauge = FAssemblyForm != nullptr ? FAssemblyForm->GetGauge() : nullptr;
  r.ProgressStart = GetProgressMin();
  r.ProgressEnd = GetProgressMax();
  bool written = true;
  // With an output path, GenerateReport(true, Close) runs. Without one, the preview button still
  // gets GenerateReport(false, false), while OK generates nothing; written then stays true and no
  // error is shown.
  if (!r.OutputWordFilename.empty())
    written = r.GenerateReport(true, Close);
  else if (!Close)
    written = r.GenerateReport(false, false);
  // A report that was not written stays to be written, and says why.
  ReportUpToDate = written;
  if (camera && transform) r.SetView(*camera, *transform, false, true);
  r.SetTreeState(*tree);
  // The wait cursor is taken off before the message, so the user does not answer the box under a
  // busy cursor.
  QApplication::restoreOverrideCursor();
  if (!written) ShowMessageWide(r.GetErrorText());
}

// With Skip checked and an output path given, the output document is deleted. Otherwise a report
// is written unless the one from the preview is still current. Skip with an empty path also takes
// the second way, where WriteReport(true) generates nothing.
void TPGenerateReportFeatureForm::BtnOKClick() {
  const std::string output = EditOutputDocumentPath->text().toStdString();
  if (chboxSkip->isChecked() && !output.empty()) {
    // Skipping never takes the user's template with it.
    std::error_code error;
    const std::string templ = EditTemplateDocumentPath->text().toStdString();
    // Comparing the strings first settles equal paths even when no file exists. equivalent() then
    // catches two spellings of one file, such as "a.docx" and "./a.docx"; with the error argument
    // it returns false instead of throwing when it cannot compare them.
    const bool isTemplate = !templ.empty() && (templ == output || std::filesystem::equivalent(templ, output, error));
    // An output file that does not exist is no error here, and a failed delete does not keep the
    // form open.
    if (!isTemplate) std::filesystem::remove(output, error);
  } else if (!ReportUpToDate) {
    WriteReport(true);
  }
  RestoreShowState();
  hide();
}

void TPGenerateReportFeatureForm::BtnCancelClick() {
  // The base cancel (bound to the button as well) hides the form.
  hide();
  RestoreShowState();
}

void TPGenerateReportFeatureForm::BtnPreviewReportClick() {
  WriteReport(false);
  // WriteReport has put back the view from before the run, so the selected item is shown again
  // afterwards.
  if (SelectedIndex() >= 0) ListBoxReportItemsClick();
  // Writing without Close shows the document already.
  if (!qeReportComponentA1->Word().GetbVisible()) qeReportComponentA1->ActivateWord();
}

void TPGenerateReportFeatureForm::SelectDocument(bool Template) {
  const QString title =
      Template ? QStringLiteral("Select template filename") : QStringLiteral("Select output filename");
  const QString filter = QStringLiteral("Word document (*.docx)");
  QFileDialog dialog(this, title, QString(), filter);
  dialog.setObjectName(Template ? QStringLiteral("OpenDialogTemplateDocument")
                                : QStringLiteral("SaveDialogOutputDocument"));
  // A name typed without an ending gets one: "report" becomes "report.docx".
  dialog.setDefaultSuffix(QStringLiteral("docx"));
  dialog.setAcceptMode(Template ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Cancelling leaves both the edit and the component's path as they were.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString name = dialog.selectedFiles().front();
  (Template ? EditTemplateDocumentPath : EditOutputDocumentPath)->setText(name);
  (Template ? qeReportComponentA1->TemplateWordFilename : qeReportComponentA1->OutputWordFilename) = name.toStdString();
}

// Collects one state for each tree item that is a feature; other items are skipped, so positions
// in States need not match positions in the tree. Clearing first means a reused object keeps
// nothing old, and without a document it comes back empty.
void TPGenerateReportFeatureForm::CaptureTreeState(TTreeState& State) {
  State.States.clear();
  State.Text.clear();
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (document == nullptr) return;
  // Cast to TObject so that the pointer can be compared with the data pointers of the tree items;
  // the feature form interface may sit at another address within the same object.
  const TObject* editor = dynamic_cast<const TObject*>(document->GetActiveFeatureForm());
  for (int32_t i = 0; i < document->FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = document->FeatureTree.GetItem(i);
    auto* feature = dynamic_cast<IFeatureInterface*>(item->GetData());
    if (feature == nullptr) continue;
    std::unique_ptr<TFeatureFormState> state = NewFormState(TAssyForm::KindOf(item));
    feature->GetFormState(*state);
    State.States.push_back(std::move(state));
    // Remembers by its tree text which feature had the active editor, so ApplyTreeState can show
    // that one again. It stays empty when no editor was active.
    if (editor != nullptr && item->GetData() == editor) State.Text = item->GetText();
  }
}

// Works in two passes: every feature first goes to its initial state, then the saved states are
// laid over it. A feature added after the capture thus ends in its initial state instead of
// keeping whatever it shows now.
void TPGenerateReportFeatureForm::ApplyTreeState(const TTreeState& State) {
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (document == nullptr) return;
  // Views jump instead of animating while the states go in; the flag is
  // cleared however this ends.
  const TReportAnimationFlagGuard guard(TwyOpenGLWindowComponentA::SkipAnimations);
  TFeatureTree& tree = document->FeatureTree;
  for (int32_t i = 0; i < tree.Count(); ++i) {
    TFeatureTreeItem* item = tree.GetItem(i);
    auto* feature = dynamic_cast<IFeatureInterface*>(item->GetData());
    if (feature == nullptr) continue;
    std::unique_ptr<TFeatureFormState> fresh = NewFormState(TAssyForm::KindOf(item));
    // InitFormState fills the fresh state and SetFormState then applies it; the first call alone
    // would not carry the reset to the feature.
    feature->InitFormState(*fresh);
    feature->SetFormState(*fresh);
  }
  for (const std::unique_ptr<TFeatureFormState>& state : State.States) {
    for (int32_t i = 0; i < tree.Count(); ++i) {
      TFeatureTreeItem* item = tree.GetItem(i);
      auto* feature = dynamic_cast<IFeatureInterface*>(item->GetData());
      // States are matched by name, not by position, so a tree that was reordered since the
      // capture still works. A state whose feature has been renamed or removed finds no match and
      // is passed over.
      if (feature == nullptr || item->GetText() != state->Name) continue;
      feature->SetFormState(*state);
      if (!State.Text.empty() && state->Name == State.Text) feature->SetVisible(true);
      break;
    }
  }
}

// Gives millimetres per pixel times 1000, rounded. As an example, 320 mm over 1920 pixels is 320 /
// 1920 * 100 = 16.67, times 10 is 166.7, which gives 167. The division is done in double because
// whole numbers would give 0 here, and Resolution must not be 0.
int32_t TPGenerateReportFeatureForm::MetafileExtent(int32_t SizeMM, int32_t Resolution) {
  return static_cast<int32_t>(
      std::nearbyint(static_cast<float>(static_cast<double>(SizeMM) / Resolution * 100.0) * 10.0f));
}

bool TPGenerateReportFeatureForm::Capture2D(TEnhancedMetafile& Metafile) {
  // The extents come from the reference device the program's metafiles are
  // made for; the struct keeps them in that device's pixels.
  using W = TEnhancedMetafileWriter;
  const int32_t width = MetafileExtent(W::kHorzSize, W::kHorzRes), height = MetafileExtent(W::kVertSize, W::kVertRes);
  // Takes the extent as hundredths of a millimetre and turns it into pixels. With the extent 167
  // from 320 mm and 1920 pixels, 167 / 100 * 1920 / 320 is 10.02, which rounds to 10.
  Metafile.Width = static_cast<int32_t>(std::nearbyint(width / 100.0 * W::kHorzRes / W::kHorzSize));
  Metafile.Height = static_cast<int32_t>(std::nearbyint(height / 100.0 * W::kVertRes / W::kVertSize));
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (document == nullptr) return false;
  // Goes through the tree in its own order and stops at the first form that draws, so one metafile
  // holds the drawing of one feature.
  for (TFeatureTreeItem* item = document->FeatureTree.GetFirst(); item != nullptr; item = item->GetNext()) {
    auto* form = dynamic_cast<TvoBaseFeatureForm*>(item->GetData());
    if (form == nullptr) continue;
    const TFeatureTreeItem* parent = item->GetParent();
    // A form under a collapsed parent is passed over. Just the direct parent is looked at, and an
    // item without a parent is tried in any case.
    if (parent != nullptr && !parent->GetExpanded()) continue;
    TMetafile* picture = &Metafile;
    if (form->Draw2D(picture)) return true;
  }
  return false;
}

// The component's keys are added after the form's own, and only while a language store exists.
void TPGenerateReportFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TPFeatureForm::RegisterLanguageKeys(filter);
  if (TvoMultiLanguageSupport* store = GlobalLanguageSupport())
    qeReportComponentA1->RegisterLanguageKeys(*store, filter);
}

// The factory hands the new form to its caller as a unique_ptr, with the document as owner. The
// report's record is registered in the same call, so form and record become known together.
void RegisterGenerateReportForm() {
  RegisterFeatureClass("TPGenerateReportFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TPGenerateReportFeatureForm>(document); });
  RegisterGenerateReportRecord();
}

namespace {
// Initialising this constant runs the registration at program start, without a call from
// elsewhere. The comma expression drops the empty result of the call and yields true.
const bool kGenerateReportRegistered = (RegisterGenerateReportForm(), true);
}  // namespace
