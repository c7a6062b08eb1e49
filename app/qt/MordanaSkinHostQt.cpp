/*
 * Carries out what the workflow skins ask of the main window, its document windows and its
 * dialogs, using Qt widgets, which must be touched from the GUI thread. Requests that name a
 * control go through one search by object name, and requests about a document go through a search
 * of the open windows. The object keeps state between calls: the toolbar rows of the top dock, one
 * toolbar widget per skin toolbar, and the dialog presets, which are collected first and applied
 * when a dialog is prepared. Forms are filled from the caller's data, run modally and read back
 * after acceptance. The progress calls do nothing while there is no progress window.
 */
#include "app/qt/MordanaSkinHostQt.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <deque>
#include <memory>

#include "app/qt/MordanaMainFormUnit.h"
#include "app/qt/ProgressFormUnit.h"
#include "app/qt/SplashFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"
#include "scanproc/qt/MergeImplantByLoadingFilesFormUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/EKSkinScanningBoundingBoxFormUnit.h"
#include "skins/qt/ErrorReportFormUnit.h"
#include "skins/qt/ImplantPromptTypeFormUnit.h"
#include "skins/qt/PonticSaveScanFormUnit.h"
#include "skins/qt/SimpleSaveFormUnit.h"
#include "skins/qt/SkinToolbarQt.h"
#include "skins/ymToothNumberingUnit.h"
#include "view/qt/voMessageFormWide.h"
#include "view/qt/voToolbar97.h"

namespace {

// "*.qvm" as the dialog's suffix "qvm".
QString Suffix(const std::string& defaultExt) {
  // Strips every leading star and dot, so "*.*" ends up empty, while a dot further inside, as in
  // "a.b", stays.
  QString suffix = QString::fromStdString(defaultExt);
  while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  return suffix;
}

}  // namespace

// Reads the text in pairs of description and patterns. "Scans|*.a;*.b|Rest" splits into three
// parts: the first two give "Scans (*.a *.b)", and the unpaired "Rest" is dropped. An empty filter
// gives an empty result.
QString QtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString& description = parts[i];
    // Qt reads the patterns from the brackets at the end of an entry, so a description that
    // already has brackets there is used as it is, and its own patterns part is left unused.
    entries << (description.endsWith(QLatin1Char(')')) ? description
                                                       : description + QStringLiteral(" (") + patterns + ')');
  }
  return entries.join(QStringLiteral(";;"));
}

// Only a reference to the form is kept, so the form must outlive this object.
TMordanaSkinHost::TMordanaSkinHost(TMordanaMainForm& form) : FForm(form) {}

// The toolbars are held through QPointer and belong to their Qt parents, so none of them is
// deleted here.
TMordanaSkinHost::~TMordanaSkinHost() = default;

// Brings the kept rows up to date on each call: filled once from the window, then cleared of
// toolbars that left the top dock, then extended by new ones. The result is the stored list
// itself, so SetToolbarPosition changes the order by editing it.
std::vector<std::vector<QPointer<QToolBar>>>& TMordanaSkinHost::TopRows() {
  // The main window adds its toolbars in order, so its children give the
  // first layout; from then on the order kept here is the dock's.
  if (FTopRows.empty()) {
    // This first row exists even when the window has no toolbar, so back() is valid below and in
    // later calls. Rows that lose their toolbars stay in the list as empty rows.
    FTopRows.emplace_back();
    for (QToolBar* bar : FForm.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
      if (FForm.toolBarArea(bar) != Qt::TopToolBarArea) continue;
      // A break in front of the very first toolbar starts no new row, since that would leave an
      // empty one at the top.
      if (FForm.toolBarBreak(bar) && !FTopRows.back().empty()) FTopRows.emplace_back();
      FTopRows.back().push_back(bar);
    }
  }
  for (std::vector<QPointer<QToolBar>>& row : FTopRows)
    std::erase_if(row, [this](const QPointer<QToolBar>& bar) {
      // A QPointer turns null when its toolbar is destroyed. The other two tests drop toolbars
      // that PlaceToolbar has moved to a document window or made floating.
      return !bar || bar->parentWidget() != &FForm || FForm.toolBarArea(bar) != Qt::TopToolBarArea;
    });
  // Toolbars added since go to the end, as the dock put them.
  for (QToolBar* bar : FForm.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    if (FForm.toolBarArea(bar) != Qt::TopToolBarArea) continue;
    bool known = false;
    for (const std::vector<QPointer<QToolBar>>& row : FTopRows)
      known = known || std::find(row.begin(), row.end(), bar) != row.end();
    if (!known) FTopRows.back().push_back(bar);
  }
  return FTopRows;
}

std::vector<std::vector<std::string>> TMordanaSkinHost::TopDockOrder() {
  std::vector<std::vector<std::string>> names;
  // TopRows has just removed the null entries, so each bar can be dereferenced. Hidden toolbars
  // are listed too.
  for (const std::vector<QPointer<QToolBar>>& row : TopRows()) {
    names.emplace_back();
    for (QToolBar* bar : row) names.back().push_back(bar->objectName().toStdString());
  }
  return names;
}

// Finds the match nearest to the main window: children are queued behind everything already
// waiting, so a control higher up wins over a deeper one of the same name.
QObject* TMordanaSkinHost::Control(const std::string& name) const {
  const QString wanted = QString::fromStdString(name);
  if (name == "Panel4") return FForm.statusBar();
  // Breadth first, and never into the document windows: they hold
  // controls of the same names (their gauges, for one).
  std::deque<QObject*> pending(FForm.children().begin(), FForm.children().end());
  while (!pending.empty()) {
    QObject* object = pending.front();
    pending.pop_front();
    // The name is compared before the window area is skipped, so the area itself can still be
    // found by name, though nothing inside it can.
    if (object->objectName() == wanted) return object;
    if (object == FForm.MdiArea) continue;
    for (QObject* child : object->children()) pending.push_back(child);
  }
  return nullptr;
}

// Documents are matched by address, not by content. The result is null when no open window shows
// this document, and callers must test for it.
TAssyFormWindow* TMordanaSkinHost::WindowOf(const TAssyForm& document) const {
  for (TAssyFormWindow* window : FForm.OpenDocuments())
    if (&window->Document() == &document) return window;
  return nullptr;
}

// Returns false only when the name leads to nothing that can be shown or hidden. The order of the
// casts matters: a QMenu is also a QWidget, and setVisible on the menu itself would pop it up
// instead of showing its entry in the menu bar.
bool TMordanaSkinHost::SetControlVisible(const std::string& name, bool visible) {
  // The quality-control package's menu replaces the window's menu.
  if (name == "QCPackageMainMenu") {
    FForm.ShowQCPackageMenu(visible);
    return true;
  }
  QObject* control = Control(name);
  if (auto* menu = qobject_cast<QMenu*>(control)) {
    menu->menuAction()->setVisible(visible);
  } else if (auto* action = qobject_cast<QAction*>(control)) {
    action->setVisible(visible);
  } else if (auto* button = qobject_cast<QToolButton*>(control)) {
    // Tool buttons are tested before the general widget case because Qt shows and hides a widget
    // inside a QToolBar through the action that holds it.
    SetToolbarButtonVisible(button, visible);
  } else if (auto* widget = qobject_cast<QWidget*>(control)) {
    widget->setVisible(visible);
  } else {
    return false;
  }
  return true;
}

// Follows the cast order of SetControlVisible: a menu is switched through its menu action, so the
// entry that opens it is greyed, not the popup.
bool TMordanaSkinHost::SetControlEnabled(const std::string& name, bool enabled) {
  QObject* control = Control(name);
  if (auto* menu = qobject_cast<QMenu*>(control)) {
    menu->menuAction()->setEnabled(enabled);
  } else if (auto* action = qobject_cast<QAction*>(control)) {
    action->setEnabled(enabled);
  } else if (auto* widget = qobject_cast<QWidget*>(control)) {
    widget->setEnabled(enabled);
  } else {
    return false;
  }
  return true;
}

bool TMordanaSkinHost::SetControlHint(const std::string& name, const std::string& hint) {
  QObject* control = Control(name);
  if (auto* button = dynamic_cast<TvoToolbarButton97*>(control)) {
    button->SetHint(hint);
  } else if (auto* action = qobject_cast<QAction*>(control)) {
    action->setToolTip(QString::fromStdString(hint));
  } else if (auto* widget = qobject_cast<QWidget*>(control)) {
    widget->setToolTip(QString::fromStdString(hint));
  } else {
    return false;
  }
  return true;
}

bool TMordanaSkinHost::SetControlDown(const std::string& name, bool down) {
  auto* button = qobject_cast<QAbstractButton*>(Control(name));
  if (!button) return false;
  // The state alone: the button's command does not run.
  const QSignalBlocker block(button);
  // setChecked has no effect on a button that is not checkable, so this has to come first.
  button->setCheckable(true);
  button->setChecked(down);
  return true;
}

// True means that the button exists, not that its picture changed: a missing or unreadable file
// also returns true and keeps the old icon.
bool TMordanaSkinHost::SetControlPicture(const std::string& name, const std::string& fileName) {
  auto* button = qobject_cast<QAbstractButton*>(Control(name));
  if (!button) return false;
  const std::string file = NativePath(fileName);
  // A picture the installation lacks leaves the glyph as it is.
  if (FileExists(file)) {
    QPixmap picture(QString::fromStdString(file));
    if (!picture.isNull()) button->setIcon(QIcon(picture));
  }
  return true;
}

// The number is read from the control's "ImageIndex" property. Both an unknown control and one
// without that property give -1.
int32_t TMordanaSkinHost::ControlImageIndex(const std::string& name) const {
  QObject* control = Control(name);
  if (!control) return -1;
  const QVariant index = control->property("ImageIndex");
  return index.isValid() ? index.toInt() : -1;
}

// Moves a toolbar within its own row and never to another one. False means that there is no such
// toolbar; one outside the top dock, or a negative position, returns true and changes nothing.
bool TMordanaSkinHost::SetToolbarPosition(const std::string& toolbar, int32_t position) {
  auto* bar = qobject_cast<QToolBar*>(Control(toolbar));
  if (!bar) return false;
  if (FForm.toolBarArea(bar) != Qt::TopToolBarArea || position < 0) return true;
  std::vector<std::vector<QPointer<QToolBar>>>& rows = TopRows();
  for (std::vector<QPointer<QToolBar>>& row : rows) {
    auto at = std::find(row.begin(), row.end(), bar);
    if (at == row.end()) continue;
    row.erase(at);
    // The position counts the row without the moved toolbar. In A, B, C, moving C to 0 leaves A, B
    // and then gives C, A, B. A position of 9 is cut to 2, the end of the shortened row.
    row.insert(row.begin() + std::min(static_cast<std::ptrdiff_t>(position), static_cast<std::ptrdiff_t>(row.size())),
               bar);
  }
  // The dock is laid out again in the new order; each toolbar keeps
  // whether it is shown.
  for (const std::vector<QPointer<QToolBar>>& row : rows)
    for (QToolBar* each : row)
      if (FForm.toolBarBreak(each)) FForm.removeToolBarBreak(each);
  // addToolBar moves a toolbar that is already docked to the end of the area, so adding them all
  // in order rebuilds the dock. The old breaks had to go first, and a new one is put before each
  // row but the first.
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) FForm.addToolBarBreak(Qt::TopToolBarArea);
    for (QToolBar* each : rows[r]) {
      // isHidden reports the toolbar's own state. isVisible would also be false while the main
      // window is not shown yet, and every toolbar would then be hidden for good.
      const bool hidden = each->isHidden();
      FForm.addToolBar(Qt::TopToolBarArea, each);
      each->setHidden(hidden);
    }
  }
  return true;
}

// The attribute lets Qt show tool tips while the main window is inactive. The flag itself is kept
// for ShowHints.
void TMordanaSkinHost::SetShowHints(bool show) {
  FShowHints = show;
  FForm.setAttribute(Qt::WA_AlwaysShowToolTips, show);
}

// Shows the toolbar in the wanted dock and can be called again to move it. Where the dock needs a
// document window and none is found, or the window has no left dock, the toolbar goes to the top
// dock of the main window.
void TMordanaSkinHost::PlaceToolbar(TSkinToolbar& toolbar, TAssyForm* document, const std::string& dock) {
  // This is a reference into the map, so a new widget is stored by the assignment below. The entry
  // is null on first use, and also after the widget was destroyed along with the document window
  // that was its parent.
  QPointer<TSkinToolbarQt>& shown = FToolbars[&toolbar];
  if (!shown || shown->Model() != &toolbar) shown = new TSkinToolbarQt(toolbar, &FForm);
  TSkinToolbarQt* bar = shown;
  // The window is looked up for these two docks only. Any other dock name leaves it null and so
  // reaches the floating or the top dock branch.
  TAssyFormWindow* window = document && (dock == "DockLeft" || dock == "Document") ? WindowOf(*document) : nullptr;
  if (dock == "Document" && window) {
    FForm.removeToolBar(bar);
    bar->setParent(window);
    bar->setOrientation(Qt::Horizontal);
    bar->adjustSize();
    int32_t left = 0, top = 0;
    // The callback gets the size after adjustSize, so the toolbar must have its orientation and
    // size by now. Without a callback the toolbar sits at 0, 0, and negative results are cut to 0
    // so that it stays inside the window's left and top edges.
    if (toolbar.PlaceOnDocument) toolbar.PlaceOnDocument(window->width(), bar->width(), bar->height(), left, top);
    bar->move(std::max(0, left), std::max(0, top));
    bar->raise();
  } else if (dock == "Floating") {
    FForm.removeToolBar(bar);
    // With these flags the toolbar becomes a window of its own, while the main window remains its
    // parent and owner.
    bar->setParent(&FForm, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    bar->setObjectName(QString::fromStdString(toolbar.Name()));
    bar->setWindowTitle(QString::fromStdString(toolbar.GetCaption()));
    bar->setOrientation(Qt::Vertical);
    bar->adjustSize();
    const QRect main = FForm.frameGeometry();
    // Puts the right edge 80 pixels inside the main window's frame. With the frame at x 100 and
    // 1600 wide, a toolbar 60 wide starts at 100 + 1600 - 60 - 80 = 1560.
    bar->move(main.x() + main.width() - bar->width() - 80, main.y() + bar->height() + 20);
  } else if (window && window->DockLeft) {
    FForm.removeToolBar(bar);
    bar->setParent(window->DockLeft);
    bar->setOrientation(Qt::Vertical);
    // Aligned, the toolbar keeps its own height and leaves the view's row
    // free to take the window's.
    window->DockLeft->layout()->addWidget(bar);
    window->DockLeft->layout()->setAlignment(bar, Qt::AlignTop);
  } else {
    if (bar->parentWidget() != &FForm) bar->setParent(&FForm);
    bar->setOrientation(Qt::Horizontal);
    FForm.addToolBar(Qt::TopToolBarArea, bar);
  }
  // removeToolBar and setParent both hide the widget, so visibility has to be set last, from the
  // model.
  bar->setVisible(toolbar.GetVisible());
}

// Values that cannot be found out, such as the place of a document without a window, keep the
// defaults of the structure.
TSkinWindowGeometry TMordanaSkinHost::WindowGeometry(TAssyForm* document, const TSkinToolbar* toolbar) const {
  TSkinWindowGeometry g;
  const QRect main = FForm.frameGeometry();
  g.MainLeft = main.x();
  g.MainTop = main.y();
  // A document window's place is its frame's within the window area.
  if (TAssyFormWindow* window = document ? WindowOf(*document) : nullptr) {
    // Inside the window area the document window is wrapped in a frame, its parent widget, and the
    // position is taken from that. A window without a parent is measured itself.
    const QWidget* frame = window->parentWidget() ? window->parentWidget() : window;
    g.DocumentLeft = frame->x();
    g.DocumentTop = frame->y();
  }
  if (toolbar) {
    const auto found = FToolbars.find(toolbar);
    const TSkinToolbarQt* bar = found != FToolbars.end() ? found->second.data() : nullptr;
    // The larger of the two widths is used because a toolbar that has not been laid out yet may
    // still be narrower than it is going to be. A hidden toolbar adds no width.
    if (bar && !bar->isHidden()) g.ToolbarWidth = std::max(bar->width(), bar->sizeHint().width());
  }
  return g;
}

// Presets for the same dialog add up: an empty field keeps what an earlier call set. Presetting a
// filter and later only a folder leaves both in force, so a field can be replaced but not cleared.
void TMordanaSkinHost::PresetFileDialog(const std::string& dialog, const TFileDialogPreset& preset) {
  TFileDialogPreset& kept = FDialogPresets[dialog];
  if (!preset.DefaultExt.empty()) kept.DefaultExt = preset.DefaultExt;
  if (!preset.FileName.empty()) kept.FileName = preset.FileName;
  if (!preset.Filter.empty()) kept.Filter = preset.Filter;
  if (!preset.InitialDir.empty()) kept.InitialDir = preset.InitialDir;
}

// The dialog's object name is the key, so it must be set before this call. A dialog without a
// preset is left untouched.
void TMordanaSkinHost::ApplyFileDialogPreset(QFileDialog& dialog) const {
  const auto found = FDialogPresets.find(dialog.objectName().toStdString());
  if (found == FDialogPresets.end()) return;
  const TFileDialogPreset& preset = found->second;
  if (!preset.Filter.empty()) dialog.setNameFilter(QtFileFilter(preset.Filter));
  if (!preset.DefaultExt.empty()) dialog.setDefaultSuffix(Suffix(preset.DefaultExt));
  // The folder comes before the file name, since selectFile resolves a relative name in the
  // dialog's current folder.
  if (!preset.InitialDir.empty()) dialog.setDirectory(QString::fromStdString(NativePath(preset.InitialDir)));
  // A pattern as the file name only repeats the filter.
  if (!preset.FileName.empty() && preset.FileName.find('*') == std::string::npos)
    dialog.selectFile(QString::fromStdString(NativePath(preset.FileName)));
}

TAssyForm* TMordanaSkinHost::ActiveDocument() const {
  TAssyFormWindow* window = FForm.ActiveDocument();
  return window ? &window->Document() : nullptr;
}

// Success is judged by the number of open windows: if it has not grown, no document was added and
// the result is false.
bool TMordanaSkinHost::OpenNewDocument() {
  const size_t before = FForm.OpenDocuments().size();
  FForm.OpenDocument(/*loadDefaultTree=*/false);
  return FForm.OpenDocuments().size() > before;
}

// Ears 0 and 1 are the first two document slots. Any other number, or an empty slot, gives null.
TAssyForm* TMordanaSkinHost::EarDocument(int32_t ear) const {
  if (ear < 0 || ear > 1) return nullptr;
  TAssyFormWindow* window = FForm.Documents[static_cast<size_t>(ear)];
  return window ? &window->Document() : nullptr;
}

TGauge* TMordanaSkinHost::MainGauge() { return FForm.Gauge(); }

// The history is kept even when the window has no label. Only direct repeats are dropped: A, A, B,
// A is stored as A, B, A.
void TMordanaSkinHost::SetGaugeLabel(const std::string& text) {
  // A text set again at once (a scan's status line) is kept once.
  if (FGaugeLabels.empty() || FGaugeLabels.back() != text) FGaugeLabels.push_back(text);
  if (FForm.GaugeLabel) {
    FForm.GaugeLabel->setText(QString::fromStdString(text));
    // Draws at once, so the text appears even if the caller works on without returning to the
    // event loop.
    FForm.GaugeLabel->repaint();
  }
}

void TMordanaSkinHost::Beep() { QApplication::beep(); }

int32_t TMordanaSkinHost::MessageAtMainWindow(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  // Only the program's own dialogs can be placed; a test's or a script's
  // sink takes the message as it is.
  if (!dynamic_cast<TvoMessageDialogSink*>(&GetMessageSink())) return MessageDlgWide(text, type, buttons);
  const QRect frame = FForm.frameGeometry();
  return MessageDlgPosWide(text, type, buttons, 0, frame.left() + 100, frame.top() + 100);
}

// Clicks and keys are not lost but wait for the next normal event processing. Timers and queued
// calls do run in here, so the caller's state may have changed on return.
void TMordanaSkinHost::RepaintNow() {
  // Paint events and the sockets' notifiers, but no clicks or keys: the
  // workflow runs on while the windows show its progress.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The structure is both input and output; on cancel it stays as it was.
bool TMordanaSkinHost::RunSaveDialog(TSkinSaveDialog& dialog) {
  QFileDialog box(&FForm, QString::fromStdString(dialog.Title));
  box.setObjectName(QStringLiteral("SaveDialog"));
  box.setAcceptMode(QFileDialog::AcceptSave);
  box.setOption(QFileDialog::DontUseNativeDialog);
  const QStringList filters = QtFileFilter(dialog.Filter).split(QStringLiteral(";;"));
  box.setNameFilters(filters);
  // FilterIndex counts from 1, so 2 selects filters[1]. An index out of range leaves the dialog's
  // own choice.
  if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
    box.selectNameFilter(filters[dialog.FilterIndex - 1]);
  box.setDefaultSuffix(Suffix(dialog.DefaultExt));
  const std::string folder = !dialog.InitialDir.empty() ? NativePath(dialog.InitialDir) : std::string();
  if (!folder.empty()) box.setDirectory(QString::fromStdString(folder));
  if (!dialog.FileName.empty()) box.selectFile(QString::fromStdString(NativePath(dialog.FileName)));
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
  dialog.FileName = box.selectedFiles().front().toStdString();
  // Turns the position back into a count from 1. A filter that is not in the list gives -1 + 1 =
  // 0.
  dialog.FilterIndex = static_cast<int32_t>(filters.indexOf(box.selectedNameFilter())) + 1;
  return true;
}

// Accepting the form without a file name counts as cancel, and neither output is touched then. The
// order information is not written here: the caller gets a function and decides when to run it.
bool TMordanaSkinHost::RunOrderSaveForm(int32_t saveType, std::string& fileName,
                                        std::function<void()>& writeOrderInfo) {
  // The form is shared because the returned function captures it: the form has to live on after
  // this method, with its entries, until that function is released.
  std::shared_ptr<TSimpleSaveFormBase> form;
  if (saveType == 3)
    form = std::make_shared<TSimpleSaveFormEx>(&FForm);
  else
    form = std::make_shared<TSimpleSaveForm>(&FForm);
  form->SetSaveType(saveType);
  form->Document = ActiveDocument();
  if (form->exec() != QDialog::Accepted || form->ScanFileName().empty()) return false;
  fileName = form->ScanFileName();
  writeOrderInfo = [form] { form->SaveOrderInfo(); };
  return true;
}

// The notation only goes in, while the tooth numbers only come out. On cancel the input is
// unchanged, including the library folder.
bool TMordanaSkinHost::RunPonticSaveForm(TPonticSaveInput& input) {
  TPonticSaveScanForm form(&FForm);
  form.LibraryFolder = input.LibraryFolder;
  form.Notation = input.Notation;
  form.CheckBoxMirrorPontic->setChecked(input.Mirror);
  if (form.exec() != QDialog::Accepted) return false;
  input.LibraryFolder = form.LibraryFolder;
  input.Mirror = form.CheckBoxMirrorPontic->isChecked();
  input.ToothNumber = form.ToothNumber;
  input.MirrorToothNumber = form.MirrorToothNumber;
  return true;
}

// Closing the form or pressing Escape gives QDialog::Rejected, which is 0, and is reported as
// mrCancel. Any other result is passed on as it is. The active document, if there is one, supplies
// the theme.
int32_t TMordanaSkinHost::ShowObjectPrompt(const TObjectPrompt& prompt) {
  TEKSkinScanningBBInfoForm form(prompt, &FForm);
  if (TAssyForm* document = ActiveDocument()) document->ApplyTheme(&form);
  const int answer = form.exec();
  return answer == QDialog::Rejected ? mrCancel : answer;
}

// The form is built from an empty prompt and never shown. It exists only so that its texts can be
// registered.
void TMordanaSkinHost::RegisterObjectPromptKeys(TAssyForm& document, const std::string& filter) {
  TEKSkinScanningBBInfoForm form(TObjectPrompt{}, &FForm);
  document.RegisterFormTexts(&form, filter);
}

// The function passed on captures by reference and is therefore valid only during this call. The
// skins' own keys are registered before those of the document filters.
void TMordanaSkinHost::WriteLanguageFile(const std::string& fileName, const std::function<void()>& registerKeys,
                                         const std::vector<std::string>& documentFilters) {
  FForm.ExtractKeys(fileName, [&] {
    registerKeys();
    for (const std::string& filter : documentFilters) FForm.RegisterDocumentKeys(filter);
  });
}

bool TMordanaSkinHost::LoadLanguageFile(const std::string& fileName, int32_t language) {
  return FForm.LoadLanguageFileAs(fileName, static_cast<TvoLanguage>(language));
}

bool TMordanaSkinHost::ShowErrorReport(std::string& report) {
  TErrorReportForm form(&FForm);
  if (form.exec() != QDialog::Accepted) return false;
  report = form.Report();
  return true;
}

// The view is an index into the table, so 2 means svTop. Numbers outside 0 to 3 return before
// another document is activated.
void TMordanaSkinHost::ShowStandardView(TAssyForm& document, int32_t view) {
  using V = TMordanaMainForm::TStandardView;
  static const V views[] = {V::svFront, V::svRear, V::svTop, V::svBottom};
  if (view < 0 || view > 3) return;
  // StandardViewClick is given only the view and no document, so the wanted one has to be active
  // first.
  ActivateDocument(document);
  FForm.StandardViewClick(views[view]);
}

void TMordanaSkinHost::BringToFront() {
  FForm.raise();
  FForm.activateWindow();
}

// A document that is already active is not activated again, and one that is in no slot is ignored.
void TMordanaSkinHost::ActivateDocument(TAssyForm& document) {
  for (int32_t i = 0; i < kMaxDocuments; ++i)
    if (FForm.Documents[static_cast<size_t>(i)] && &FForm.Documents[static_cast<size_t>(i)]->Document() == &document) {
      if (FForm.ActiveDocument() != FForm.Documents[static_cast<size_t>(i)]) FForm.ActivateDocument(i);
      return;
    }
}

void TMordanaSkinHost::RedrawMainWindow() {
  FForm.update();
  for (TAssyFormWindow* window : FForm.OpenDocuments()) window->Document().Redraw();
}

void TMordanaSkinHost::WriteSettings() { FForm.WriteSettingsNow(); }

// Unlike SetControlDown, this runs the button's command, and does so even if the button already
// has the wanted state.
bool TMordanaSkinHost::ClickControlDown(const std::string& name, bool down) {
  auto* button = qobject_cast<QAbstractButton*>(Control(name));
  if (!button) return false;
  button->setCheckable(true);
  {
    // The opposite state is set silently so that the click can toggle it. For down = true the
    // button is first released without a signal, and click() then presses it and sends the
    // signals.
    const QSignalBlocker block(button);
    button->setChecked(!down);
  }
  // The click turns the button to Down and runs its command.
  button->click();
  return true;
}

// The width is applied only when the panel is shown and the value is positive, so hiding it or
// passing 0 keeps the former width.
void TMordanaSkinHost::SetTreePanel(TAssyForm& document, int32_t width, bool visible) {
  TAssyFormWindow* window = WindowOf(document);
  if (!window) return;
  if (visible && width > 0) window->TreePanel->setFixedWidth(width);
  window->TreePanel->setVisible(visible);
}

void TMordanaSkinHost::SetDocumentCaption(TAssyForm& document, const std::string& caption) {
  if (TAssyFormWindow* window = WindowOf(document)) window->setWindowTitle(QString::fromStdString(caption));
}

std::string TMordanaSkinHost::DocumentCaption(TAssyForm& document) const {
  TAssyFormWindow* window = WindowOf(document);
  return window ? window->windowTitle().toStdString() : std::string();
}

void TMordanaSkinHost::SetMainWindowTitles(const std::string& caption, const std::string& windowText) {
  FForm.setWindowTitle(QString::fromStdString(caption));
  QApplication::setApplicationDisplayName(QString::fromStdString(windowText));
}

void TMordanaSkinHost::WaitUntilSplashClosed() { TSplashForm::WaitUntilClosed(&FForm); }

int32_t TMordanaSkinHost::CurrentEarSide() const { return FForm.EarSide; }

// move places the outer frame, but resize sets the inner size, so the window on screen is larger
// than the given size by its frame and title bar.
void TMordanaSkinHost::SetMainWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  FForm.move(left, top);
  FForm.resize(width, height);
}

const std::vector<std::string>& TMordanaSkinHost::Arguments() const { return FForm.Arguments(); }

// The flag is set at once, so Terminating answers true immediately. The quit itself is queued, so
// the code now running finishes first and the event loop ends afterwards.
void TMordanaSkinHost::Terminate() {
  FTerminating = true;
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// ---- Implant workflow

int32_t TMordanaSkinHost::ShowImplantPrompt(TImplantPrompt& prompt) {
  TImplantPromptTypeForm form(&FForm);
  if (TAssyForm* document = ActiveDocument()) document->ApplyTheme(&form);
  if (prompt.HideCastSuperstructure) form.HideCastSuperstructure();
  form.BtnMerge->setEnabled(prompt.MergeEnabled);
  form.PreferredChoice = prompt.PreferredChoice;
  // Any result other than mrOk counts as cancel and leaves prompt.Choice unchanged.
  if (form.exec() != mrOk) return mrCancel;
  prompt.Choice = form.Choice;
  return mrOk;
}

bool TMordanaSkinHost::RunMergeImplantForm(TMergeImplantParts& parts) {
  TMergeImplantByLoadingFilesForm form(&FForm);
  form.CylindersMerged = parts.CylindersMerged;
  // Only the cylinders' merge is served by the workflow.
  form.CylindersOnly = true;
  form.EditCastCylinders->setText(QString::fromStdString(parts.CastCylinders));
  form.EditCastSuperstructure->setText(QString::fromStdString(parts.CastSuperstructure));
  form.EditSuperstructure->setText(QString::fromStdString(parts.Superstructure));
  if (form.exec() != QDialog::Accepted) return false;
  parts.CastCylinders = form.EditCastCylinders->text().toStdString();
  parts.CastSuperstructure = form.EditCastSuperstructure->text().toStdString();
  parts.Superstructure = form.EditSuperstructure->text().toStdString();
  // The choice becomes a number: 0 for the cylinders, 1 for the casts, 2 when neither of these is
  // checked.
  parts.Operation = form.RadioMergeCylinders->isChecked() ? 0 : form.RadioMergeCasts->isChecked() ? 1 : 2;
  return true;
}

// Returns an empty string when the user cancels.
std::string TMordanaSkinHost::RunOpenDialog(const std::string& title, const std::string& filter) {
  return QFileDialog::getOpenFileName(&FForm, QString::fromStdString(title), QString(), QtFileFilter(filter))
      .toStdString();
}

// Qt keeps override cursors on a stack, so each call with true needs its own call with false:
// after two calls on and one off the wait cursor is still showing.
void TMordanaSkinHost::SetWaitCursor(bool on) {
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// ---- The progress window (the program's; none in a run without it)

void TMordanaSkinHost::PlaceProgressWindow(int32_t left, int32_t top) {
  // The given position counts from the upper left corner of the main window's frame, not from the
  // screen's.
  if (!ProgressForm) return;
  const QPoint corner = FForm.frameGeometry().topLeft();
  ProgressForm->move(corner.x() + left, corner.y() + top);
}

void TMordanaSkinHost::PlaceProgressWindowInCorner(int32_t inset) {
  if (!ProgressForm) return;
  const QRect main = FForm.frameGeometry();
  const QRect own = ProgressForm->frameGeometry();
  // QRect::right() is the last pixel inside, hence the + 1. With the main window at x 0 and 1000
  // wide, a window of 300 and an inset of 10 start at 999 + 1 - 300 - 10 = 690.
  ProgressForm->move(main.right() + 1 - own.width() - inset, main.bottom() + 1 - own.height() - inset);
}

void TMordanaSkinHost::ShowProgressWindow(const std::string& caption, const std::string& info, int32_t maximum) {
  if (!ProgressForm) return;
  ProgressForm->Label1->setText(QString::fromStdString(caption));
  ProgressForm->Label2->setText(QString::fromStdString(info));
  // A negative maximum becomes 0. When minimum and maximum are both 0, QProgressBar shows a busy
  // indicator instead of a percentage.
  ProgressForm->ProgressBar->setMaximum(std::max(maximum, 0));
  ProgressForm->ProgressBar->setValue(0);
  ProgressForm->show();
  ProgressForm->Animate1->Play(1, 201, -1);
  ProgressForm->repaint();
}

void TMordanaSkinHost::ShowProgressSidePanel(bool visible) {
  // isVisibleTo tells whether the panel would show along with its window, so the comparison also
  // works while the progress window is hidden. If nothing changes, the window keeps its size.
  if (!ProgressForm || !ProgressForm->Panel1 || ProgressForm->Panel1->isVisibleTo(ProgressForm) == visible) return;
  // The layout moves the rest into the panel's place; the window follows.
  ProgressForm->Panel1->setVisible(visible);
  ProgressForm->adjustSize();
}

void TMordanaSkinHost::SetProgressInfo(const std::string& info) {
  if (!ProgressForm) return;
  ProgressForm->Label2->setText(QString::fromStdString(info));
  if (ProgressForm->isVisible()) ProgressForm->repaint();
}

void TMordanaSkinHost::StepProgressWindow() {
  if (!ProgressForm) return;
  QProgressBar* bar = ProgressForm->ProgressBar;
  // QProgressBar ignores values beyond its range, so the value is held at the maximum: with a
  // maximum of 3, the fourth step still shows 3.
  bar->setValue(std::min(bar->value() + 1, bar->maximum()));
  ProgressForm->repaint();
}

void TMordanaSkinHost::HideProgressWindow() {
  if (ProgressForm) ProgressForm->hide();
}

// ---- Orthodontic casts

bool TMordanaSkinHost::RunModelOpenDialog(const std::string& title, const TFileDialogPreset& preset,
                                          std::vector<std::string>& files) {
  QFileDialog box(&FForm, QString::fromStdString(title));
  box.setObjectName(QStringLiteral("OpenDialogModel"));
  box.setOption(QFileDialog::DontUseNativeDialog);
  box.setAcceptMode(QFileDialog::AcceptOpen);
  box.setFileMode(QFileDialog::ExistingFiles);
  if (!preset.Filter.empty()) box.setNameFilters(QtFileFilter(preset.Filter).split(QStringLiteral(";;")));
  if (!preset.DefaultExt.empty()) box.setDefaultSuffix(Suffix(preset.DefaultExt));
  if (!preset.InitialDir.empty()) box.setDirectory(QString::fromStdString(NativePath(preset.InitialDir)));
  // The main window's RunFileDialog function runs the dialog. If it is not set, the list becomes
  // empty and the result is false. Earlier content of the list is replaced in either case.
  files = FForm.RunFileDialog ? FForm.RunFileDialog(box) : std::vector<std::string>();
  return !files.empty();
}

// An unknown name and a control that is not a button both count as not down.
bool TMordanaSkinHost::ControlDown(const std::string& name) const {
  auto* button = qobject_cast<QAbstractButton*>(Control(name));
  return button && button->isChecked();
}

// Tests menus through their action, as SetControlEnabled sets them. A widget also counts as
// disabled when one of its parents is, whatever was set on the widget itself.
bool TMordanaSkinHost::ControlEnabled(const std::string& name) const {
  QObject* control = Control(name);
  if (auto* menu = qobject_cast<QMenu*>(control)) return menu->menuAction()->isEnabled();
  if (auto* action = qobject_cast<QAction*>(control)) return action->isEnabled();
  if (auto* widget = qobject_cast<QWidget*>(control)) return widget->isEnabled();
  return false;
}
