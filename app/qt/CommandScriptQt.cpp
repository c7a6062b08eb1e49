/*
 * Drives the live main window from a script file. Once the event loop runs, each line is split
 * into a command word and an argument, run on the GUI thread, and a failure is counted and
 * reported while the script goes on with the next line. While a command blocks in a modal window,
 * a 50 ms timer keeps running inside that window's own event loop and answers it; messages that go
 * through the program's message sink are answered by the script's sink instead. Waiting commands
 * pump events until a condition or a time limit is met. Results go to files that appear under
 * their final name once complete.
 */
#include "app/qt/CommandScriptQt.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/ExceptionHandler.h"
#include "app/qt/CommandScriptFormsQt.h"
#include "app/qt/CommandScriptScanQt.h"
#include "app/qt/CommandScriptSkinQt.h"
#include "app/qt/MordanaLanguageSupportFormUnit.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "app/qt/SplashFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FormControlsQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "view/qt/voToolbar97.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Limit for files, the first activation and the first drawing. When it runs out the command
// throws, so the line counts as failed and the next one still runs.
constexpr int kWaitFileLimitMs = 20000;
// Scans run far longer than window events, so waiting for a scan state gets nine times the
// ordinary limit.
constexpr int kWaitScanLimitMs = 180000;

// Each line with the milliseconds since the script started, so that a
// slow step shows in the test's output.
void Echo(const std::string& text) {
  // The clock starts with the first echoed line, which therefore shows about 0 ms; later lines
  // count from there, not from the program's start.
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  std::fprintf(stderr, "command-script: [%6lld ms] %s\n", static_cast<long long>(clock.elapsed()), text.c_str());
  // Written out at once, so that after a crash or a hang the last line still names the command
  // that was running.
  std::fflush(stderr);
}

// Keeps the program alive for at least this long. processEvents returns as soon as nothing is
// pending, hence the loop; zero or a negative time returns without handling any event. The lower
// bound of 1 covers the clock passing the limit between the loop's test and the call.
void RunEventsFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds)
    QApplication::processEvents(QEventLoop::AllEvents, std::max<int>(1, milliseconds - clock.elapsed()));
}

// Only the corner is mapped to the screen; width and height stay as given. For a widget at screen
// 100,200 the local rectangle 5,10 of size 30 by 20 gives "105 210 30 20" and a line end.
std::string RectText(QWidget* widget, QRect local) {
  const QPoint topLeft = widget->mapToGlobal(local.topLeft());
  std::ostringstream text;
  text << topLeft.x() << ' ' << topLeft.y() << ' ' << local.width() << ' ' << local.height() << '\n';
  return text.str();
}

// Modal windows of the program (message boxes, file dialogs) are answered
// with their most cautious choice and echoed. Left to the user (ByHand),
// each is echoed once, with its buttons' places on the screen, for the X
// input of a test to press.
class TCautiousDialogs : public QObject {
 public:
  // Polling is needed because a modal window holds up the command that opened it: the script
  // cannot answer from its own loop, but timers still fire inside the window's loop.
  explicit TCautiousDialogs(QObject* parent) : QObject(parent) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TCautiousDialogs::Answer);
    timer->start(50);
  }

  // Null until StartCommandScript creates the watcher, so code reached by running a script
  // directly tests it first.
  static TCautiousDialogs* Instance;
  // Set by "dialogs-by-hand" and cleared again by "quit". Prepared answers still go first while it
  // is set.
  bool ByHand = false;

  // The answer to the next modal window: its picture, the values of its
  // controls by name ("file" chooses a file dialog's file) and the button
  // pressed (none: accepted).
  struct TPrepared {
    // Empty or "-" takes no picture.
    std::string Picture;
    // Kept in script order, because filling one control may change another.
    std::vector<std::pair<std::string, std::string>> Values;
    // The button's object name, not its caption.
    std::string Button;
    // Where the window's state after the values is written (none: empty).
    std::string After;
  };
  // First in, first out: each modal dialog other than a message box or a progress window takes one
  // entry. An answer must be queued before the command that opens its dialog, since that command
  // may not return until the dialog closes.
  std::deque<TPrepared> Prepared;

 private:
  // Sets one control by object name through its setter, so change signals fire but those reserved
  // for typing or picking by hand do not. A check box is checked by "1" and cleared by any other
  // value; a combo box takes an index, and text that is no number counts as 0. A missing control
  // is echoed and does not fail the script.
  static void Fill(QDialog& dialog, const std::string& name, const std::string& value) {
    const QString text = QString::fromStdString(value);
    // "file" is reserved for file dialogs; given to another dialog it is passed over without a
    // line in the output.
    if (name == "file") {
      if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        files->selectFile(text);
        // selectFile leaves the name field alone while it has the focus,
        // which the dialog gives it whenever its window is active.
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(text);
      }
      return;
    }
    // An unknown name gives null, and qobject_cast of null is null, so that case falls through the
    // whole chain to the echo at its end.
    QObject* control = dialog.findChild<QObject*>(QString::fromStdString(name));
    if (auto* box = qobject_cast<QCheckBox*>(control))
      box->setChecked(value == "1");
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
      edit->setText(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
      memo->setPlainText(text);
    // A rich edit takes plain text, or formatted text written as HTML.
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
      rich->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
      combo->setCurrentIndex(text.toInt());
    else
      Echo("dialog \"" + dialog.windowTitle().toStdString() + "\" has no control " + name);
  }

  // Answers that open a window of their own (a file dialog's "file not
  // found") run their own event loop: they run after this timer's turn, so
  // that its next turn answers that window as well.
  void Later(QDialog& dialog, std::function<void(QDialog&)> answer) {
    // Marked before the answer runs, so that timer turns coming before or during it do not answer
    // the same dialog twice.
    FAnswering = &dialog;
    // The dialog may be destroyed before the queued call gets its turn; the guarded pointer then
    // turns null and nothing is called.
    QPointer<QDialog> target(&dialog);
    QTimer::singleShot(0, this, [this, target, answer] {
      if (target) answer(*target);
      // A window opened by the answer may have put itself here meanwhile, so the mark is cleared
      // only if it is still this dialog's. A dialog that stays open after its answer becomes
      // answerable again on the next turn.
      if (FAnswering == target) FAnswering = nullptr;
    });
  }

  // What the values changed at once: the captions of the pages shown
  // ("tab CAPTION") and the texts of the edit fields ("NAME=TEXT").
  static void WriteDialogState(QDialog& dialog, const std::string& file) {
    std::string text;
    for (const QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
      for (int i = 0; i < tabs->count(); ++i) text += "tab " + tabs->tabText(i).toStdString() + "\n";
    // Fields without an object name are left out, as their line could not be told from another's.
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
      if (!edit->objectName().isEmpty())
        text += edit->objectName().toStdString() + "=" + edit->text().toStdString() + "\n";
    WriteCommandScriptFile(file, text);
  }

  // The order matters: the picture shows the dialog as it opened, the values follow, the state
  // file records what they changed, and the button comes last because it may close the dialog.
  void AnswerPrepared(QDialog& dialog) {
    // Copied, since pop_front destroys the queue's own entry.
    const TPrepared answer = Prepared.front();
    Prepared.pop_front();
    Echo("dialog \"" + dialog.windowTitle().toStdString() + "\" answered");
    if (!answer.Picture.empty() && answer.Picture != "-")
      dialog.grab().save(QString::fromStdString(answer.Picture), "PNG");
    for (const auto& [name, value] : answer.Values) Fill(dialog, name, value);
    if (!answer.After.empty()) WriteDialogState(dialog, answer.After);
    // accept is virtual, so a file dialog runs its own checks on the chosen name here and may open
    // a further window, which is why even this goes through Later.
    if (answer.Button.empty()) {
      Later(dialog, [](QDialog& d) { d.accept(); });
      return;
    }
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromStdString(answer.Button));
    // A wrong button name still ends the dialog, by rejecting it, so that the script does not
    // hang; it is echoed but not counted as a failed line.
    if (button == nullptr) {
      Echo("dialog \"" + dialog.windowTitle().toStdString() + "\" has no button " + answer.Button);
      Later(dialog, [](QDialog& d) { d.reject(); });
      return;
    }
    // Guarded separately from the dialog, because a button can be deleted while its dialog lives
    // on. A disabled button ignores click; the dialog then stays open and the next timer turn
    // handles it afresh.
    QPointer<QAbstractButton> pressed(button);
    Later(dialog, [pressed](QDialog&) {
      if (pressed) pressed->click();
    });
  }

  // One turn of the timer. The order of the tests is the rule: a dialog already being answered,
  // then progress windows, prepared answers, answering by hand, and last the cautious default.
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(modal);
    // Also covers having no modal window at all, and modal windows that are not dialogs, which are
    // left alone.
    if (dialog == nullptr || !dialog->isVisible()) return;
    // Its answer is on its way.
    if (dialog == FAnswering) return;
    // A progress window asks nothing: closing it would cancel its work.
    if (qobject_cast<QProgressDialog*>(dialog) != nullptr) return;
    // Message boxes never use up a prepared answer, so an unexpected warning before the awaited
    // dialog does not shift the queue.
    if (!Prepared.empty() && qobject_cast<QMessageBox*>(dialog) == nullptr) {
      AnswerPrepared(*dialog);
      return;
    }
    if (ByHand) {
      // The timer comes round every 50 ms while the dialog waits for the user; without this the
      // same lines would repeat. The guarded pointer turns null when the dialog is deleted, so a
      // new dialog at the same address is still echoed.
      if (dialog == FEchoed) return;
      FEchoed = dialog;
      std::string line = "dialog shown \"" + dialog->windowTitle().toStdString() + "\":";
      // Labels holding a picture, such as a message box's icon, have no text to report.
      for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->pixmap().isNull()) line += " " + label->text().toStdString();
      for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        // Hidden buttons have no place on the screen that could be pressed.
        if (!button->isVisible()) continue;
        std::string place = RectText(button, button->rect());
        // Drops the line end that RectText appends, as the line goes on with the next button.
        place.pop_back();
        // QString::remove changes the string in place, so it works on a copy. It takes out the "&"
        // that marks the shortcut letter: "&Save" is echoed as "Save".
        line += "; button " + QString(button->text()).remove('&').toStdString() + " " + place;
      }
      Echo(line);
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      Echo("dialog \"" + box->windowTitle().toStdString() + "\": " + box->text().toStdString());
      // The first of these buttons that the box has is pressed: Yes, No and Cancel gives Cancel,
      // Yes and No gives No, a lone OK gives OK. Pressing it, rather than closing the window,
      // makes the box return that button as its result. A box with none of them falls through to
      // the rejection below.
      for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort,
                                            QMessageBox::Ignore, QMessageBox::Ok, QMessageBox::Close}) {
        if (QAbstractButton* button = box->button(b)) {
          QPointer<QAbstractButton> pressed(button);
          Later(*box, [pressed](QDialog&) {
            if (pressed) pressed->click();
          });
          return;
        }
      }
    } else {
      // The form's name tells apart the warnings that share a title.
      Echo("dialog \"" + dialog->windowTitle().toStdString() + "\" closed (" + dialog->objectName().toStdString() +
           ")");
    }
    // Reached by dialogs that are no message box and had no prepared answer, and by message boxes
    // with none of the listed buttons.
    Later(*dialog, [](QDialog& d) { d.reject(); });
  }

  QPointer<QDialog> FAnswering;
  QPointer<QDialog> FEchoed;
};

TCautiousDialogs* TCautiousDialogs::Instance = nullptr;
IMessageSink* gProgramSink = nullptr;  // the sink the program had installed

// The console sink echoes every message and answers as the script said,
// else cautiously.
TConsoleMessageSink& ScriptMessages() { return ScriptAnswers(); }

// The open pop-up menu's entries, one "text<TAB>enabled" line each, and
// closes it; empty without one.
std::string TakePopupItems() {
  // Disabled entries are listed too, with 0 after the tab; hidden ones and separators are not. An
  // enabled "&Copy" gives "Copy", a tab and 1. The menu is closed without triggering an action.
  std::string items;
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    for (QAction* action : menu->actions())
      if (action->isVisible() && !action->isSeparator())
        items += QString(action->text()).remove('&').toStdString() + (action->isEnabled() ? "\t1\n" : "\t0\n");
    menu->close();
  }
  return items;
}

// Throws instead of returning null, so that a command needing a document fails as one script line
// and its code can use the reference untested.
TAssyFormWindow& CommandScriptQtActiveWindow(TMordanaMainForm& mainForm) {
  TAssyFormWindow* window = mainForm.ActiveDocument();
  if (window == nullptr) throw Exception("No active document");
  return *window;
}

// One line per item in list order: the number of its ancestors, a tab, then its text. A root item
// has depth 0, its child 1.
std::string TreeText(TAssyForm& document) {
  std::ostringstream text;
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
    int depth = 0;
    for (TFeatureTreeItem* p = item->GetParent(); p != nullptr; p = p->GetParent()) ++depth;
    text << depth << '\t' << item->GetText() << '\n';
  }
  return text.str();
}

// The scan form of the active document: the first scan item's window.
QWidget& ScanForm(TMordanaMainForm& mainForm) {
  // The item's data object is itself the form when the cast to a widget succeeds; a missing item
  // and data that is no widget both end in the same exception.
  TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
  TFeatureTreeItem* item = document.FindItemOfKind(afSScan);
  auto* form = item ? dynamic_cast<QWidget*>(item->GetData()) : nullptr;
  if (form == nullptr) throw Exception("The active document has no scan feature");
  return *form;
}

QWidget& ScanSettingsForm(TMordanaMainForm& mainForm) {
  TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
  TFeatureTreeItem* item = document.FindItemOfKind(afPSkinScanPref);
  auto* form = item ? dynamic_cast<QWidget*>(item->GetData()) : nullptr;
  if (form == nullptr) throw Exception("The active document has no scan settings");
  return *form;
}

// Runs one command; false for "quit", which ends the script.
bool RunCommand(TMordanaMainForm& mainForm, const std::string& command, const std::string& argument) {
  // Commands are matched by exact name, this chain before the form, skin and scan commands, so a
  // name used here hides the same name there. Failing means throwing: a false return is kept for
  // "quit".
  if (command == "open" || command == "open-tree") {
    mainForm.OpenModelFile(argument);
  } else if (command == "open-source") {
    // As the Insert toolbar's file source does once its dialog has the
    // file: a source form with a model node of the older design.
    mainForm.OpenModelFileAsSource(argument);
  } else if (command == "save-tree") {
    if (!mainForm.SaveFeatureTree(argument)) throw Exception("The feature tree was not saved to " + argument);
  } else if (command == "close-all") {
    // Closing may leave documents listed until further events have run, so the list is polled for
    // up to 5 seconds. A window that refuses to close ends as a failed line.
    mainForm.MdiArea->closeAllSubWindows();
    QElapsedTimer clock;
    clock.start();
    while (!mainForm.OpenDocuments().empty() && clock.elapsed() < 5000) RunEventsFor(20);
    if (!mainForm.OpenDocuments().empty()) throw Exception("A document window stayed open");
  } else if (command == "expand-all") {
    TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
    for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
      document.FeatureTree.GetItem(i)->SetExpanded(/*value=*/true);
    document.FeatureTreeItemExpand();
  } else if (command == "tree-models") {
    TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
    std::ostringstream text;
    for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
      TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
      if (!IsModelNodeKind(TAssyForm::KindOf(item))) continue;
      TSysModel* model = document.GetItemModel(item);
      // -1 stands for a node without a model, which keeps it apart from an empty model with 0
      // vertices or facets.
      text << item->GetText() << '\t' << (model ? model->Vertices.Count : -1) << '\t'
           << (model ? model->Facets.Count : -1) << '\n';
    }
    WriteCommandScriptFile(argument, text.str());
  } else if (command == "tree-shown") {
    // Per tree item: its depth, caption, whether it is expanded, its own
    // visible flag and whether the view draws it.
    TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
    // Fetched once for the whole listing. An item counts as drawn when its data object is in this
    // list, which is reported beside its own visible flag because the two may differ.
    const std::unique_ptr<TFeatureLinkList> drawn = document.GetFeatureList(/*onlyVisible=*/true, nullptr);
    std::ostringstream text;
    for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
      TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
      int depth = 0;
      for (TFeatureTreeItem* p = item->GetParent(); p != nullptr; p = p->GetParent()) ++depth;
      IFeatureInterface* feature = GetItemFeatureInterface(item);
      text << depth << '\t' << item->GetText() << '\t' << item->GetExpanded() << '\t'
           << (feature && feature->GetVisible()) << '\t' << (drawn->IndexOf(item->GetData()) >= 0) << '\n';
    }
    WriteCommandScriptFile(argument, text.str());
  } else if (command == "tree-model-save") {
    // The file comes first and ends at the first blank, so its path cannot hold one; the caption
    // is the rest of the line and may.
    const size_t blank = argument.find(' ');
    if (blank == std::string::npos) throw Exception("tree-model-save wants a file and a caption");
    TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
    const std::string caption = argument.substr(blank + 1);
    TSysModel* model = nullptr;
    // Takes the first node in list order with that caption that has a model; a match without one
    // is passed over.
    for (int32_t i = 0; i < document.FeatureTree.Count() && !model; ++i) {
      TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
      if (IsModelNodeKind(TAssyForm::KindOf(item)) && item->GetText() == caption) model = document.GetItemModel(item);
    }
    if (!model) throw Exception("No model node " + caption);
    model->SaveToFile(argument.substr(0, blank), nullptr);
  } else if (command == "tree-model-colours") {
    // Per model node: its caption, colour word and display flags.
    TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
    std::ostringstream text;
    for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
      TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
      if (!IsModelNodeKind(TAssyForm::KindOf(item))) continue;
      TSysModel* model = document.GetItemModel(item);
      text << item->GetText() << '\t' << (model ? static_cast<int64_t>(model->Color) : -1) << '\t'
           << (model ? static_cast<int32_t>(model->DisplayFlags) : -1) << '\n';
    }
    WriteCommandScriptFile(argument, text.str());
  } else if (command == "dialog-answer") {
    // "PICTURE [NAME=VALUE ...] [after FILE] [click BUTTON]"
    if (!TCautiousDialogs::Instance) throw Exception("No modal windows are watched");
    // "- file=/tmp/a%20b.txt click BtnOK" takes no picture, sets the value "file" to "/tmp/a
    // b.txt" and presses BtnOK. Words are split at blanks, so "click" and "after" cannot begin a
    // value of their own.
    std::istringstream words(argument);
    TCautiousDialogs::TPrepared answer;
    if (!(words >> answer.Picture)) throw Exception("dialog-answer wants a picture file or -");
    for (std::string word; words >> word;) {
      if (word == "click") {
        words >> answer.Button;
        continue;
      }
      if (word == "after") {
        words >> answer.After;
        continue;
      }
      // Split at the first "=", so the value may contain more of them: "edit=a=b" sets "edit" to
      // "a=b".
      const size_t equals = word.find('=');
      if (equals == std::string::npos) throw Exception("dialog-answer: " + word + " is no NAME=VALUE");
      std::string value = word.substr(equals + 1);
      // Blanks in values are written as "%20".
      for (size_t at; (at = value.find("%20")) != std::string::npos;) value.replace(at, 3, " ");
      answer.Values.emplace_back(word.substr(0, equals), value);
    }
    TCautiousDialogs::Instance->Prepared.push_back(answer);
  } else if (command == "dialogs-by-hand") {
    // From here on the program's own message windows show and wait for the
    // user, as without a script.
    if (gProgramSink) SetMessageSink(gProgramSink);
    // Both switches are needed: the sink covers the program's own messages, this flag the modal
    // dialogs that the timer watches.
    if (TCautiousDialogs::Instance) TCautiousDialogs::Instance->ByHand = true;
  } else if (command == "item-rect") {
    // Without a blank the whole argument is the file and the caption is empty.
    const size_t blank = argument.find(' ');
    const std::string file = argument.substr(0, blank);
    const std::string caption = blank == std::string::npos ? std::string() : argument.substr(blank + 1);
    TAssyFormWindow& window = CommandScriptQtActiveWindow(mainForm);
    TAssyForm& document = window.Document();
    for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
      TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
      if (item->GetText() != caption) continue;
      const QModelIndex index = window.TreeModel().IndexOf(item);
      // Scrolled to first: visualRect describes the present scroll position, so measuring before
      // would give a place outside the visible part of the tree. The rectangle is relative to the
      // viewport, hence the viewport is what maps it to the screen.
      window.FeatureTree->scrollTo(index);
      WriteCommandScriptFile(file, RectText(window.FeatureTree->viewport(), window.FeatureTree->visualRect(index)));
      return true;
    }
    throw Exception("No tree item " + caption);
  } else if (command == "document-count") {
    WriteCommandScriptFile(argument, std::to_string(mainForm.OpenDocuments().size()) + "\n");
  } else if (command == "window-id") {
    // winId gives the native window's handle and creates that window if there is none yet.
    WriteCommandScriptFile(argument, std::to_string(mainForm.winId()) + "\n");
  } else if (command == "zoom-all") {
    mainForm.ZoomAllBtnClick();
  } else if (command == "save-view-png") {
    TAssyFormWindow& window = CommandScriptQtActiveWindow(mainForm);
    // The view is marked stale and given 50 ms of events before the grab, so that the picture
    // includes the changes of the commands before it.
    window.Document().InvalidateView();
    RunEventsFor(50);
    const QImage picture = window.GLWin->grabFramebuffer();
    if (picture.isNull() || !picture.save(QString::fromStdString(argument), "PNG"))
      throw Exception("Cannot save the view to " + argument);
  } else if (command == "tile-documents") {
    // The document windows side by side, as the window menu's tiling does.
    mainForm.MdiArea->tileSubWindows();
    RunEventsFor(100);
  } else if (command == "save-window-png") {
    // grab renders the widget itself rather than copying the screen, so windows lying over it do
    // not show.
    if (!mainForm.grab().save(QString::fromStdString(argument), "PNG"))
      throw Exception("Cannot save the window to " + argument);
  } else if (command == "save-top-png") {
    const size_t blank = argument.find(' ');
    if (blank == std::string::npos) throw Exception("save-top-png wants a window name and a file");
    const QString name = QString::fromStdString(argument.substr(0, blank));
    const QString file = QString::fromStdString(argument.substr(blank + 1));
    RunEventsFor(50);
    // The object name need not be unique; of several visible windows with this name the last one
    // listed is taken.
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == name) shown = w;
    if (shown == nullptr) throw Exception("No shown window " + name.toStdString());
    if (!shown->grab().save(file, "PNG")) throw Exception("Cannot save the window to " + file.toStdString());
  } else if (command == "tree-text") {
    WriteCommandScriptFile(argument, TreeText(CommandScriptQtActiveWindow(mainForm).Document()));
  } else if (command == "view-rect") {
    TAssyFormWindow& window = CommandScriptQtActiveWindow(mainForm);
    WriteCommandScriptFile(argument, RectText(window.GLWin, window.GLWin->rect()));
  } else if (command == "view-point") {
    // "FILE X Y Z": where the point of the models' space shows on the screen.
    std::istringstream in(argument);
    std::string file;
    TVector3f p{};
    if (!(in >> file >> p.X >> p.Y >> p.Z)) throw Exception("view-point wants a file and three numbers");
    TAssyFormWindow& window = CommandScriptQtActiveWindow(mainForm);
    TwyOpenGLWindowComponentA* view = window.Document().GetView();
    if (view == nullptr) throw Exception("The document has no view");
    TVector3f w;
    view->ConvertPoint(0, p, w);
    // The converted Y counts upwards from the bottom edge while widget coordinates count
    // downwards, hence the subtraction: in a view 600 high, a Y of 150 becomes 450.
    const QPoint local(static_cast<int>(std::lround(w.X)), view->GetViewHeight() - static_cast<int>(std::lround(w.Y)));
    const QPoint global = window.GLWin->mapToGlobal(local);
    WriteCommandScriptFile(file, std::to_string(global.x()) + " " + std::to_string(global.y()) + "\n");
  } else if (command == "menu-rect") {
    const size_t blank = argument.find(' ');
    const std::string file = argument.substr(0, blank);
    const QString title = blank == std::string::npos ? QString() : QString::fromStdString(argument.substr(blank + 1));
    QMenuBar* bar = mainForm.menuBar();
    for (QAction* action : bar->actions()) {
      // The title is compared without its shortcut mark, so a script writes "File" for "&File".
      if (!action->isVisible() || QString(action->text()).remove('&') != title) continue;
      WriteCommandScriptFile(file, RectText(bar, bar->actionGeometry(action)));
      return true;
    }
    throw Exception("No menu " + title.toStdString());
  } else if (command == "menu-titles") {
    std::string titles;
    for (QAction* action : mainForm.menuBar()->actions())
      if (action->isVisible()) titles += QString(action->text()).remove('&').toStdString() + "\n";
    WriteCommandScriptFile(argument, titles);
  } else if (command == "popup-items") {
    // For menus that leave the script running; with no menu open an empty file is written.
    WriteCommandScriptFile(argument, TakePopupItems());
  } else if (command == "watch-popup") {
    // A menu that runs its own event loop holds the script up until it
    // closes: a timer answers it from inside that loop.
    auto* timer = new QTimer(&mainForm);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, file = argument] {
      // Polls until some pop-up opens, then acts once. The command itself returns at once, so it
      // has to come before the one that opens the menu.
      if (QApplication::activePopupWidget() == nullptr) return;
      // deleteLater, because the timer cannot be deleted inside its own signal; asked for before
      // the writing, so that a failed write does not leave it polling.
      timer->deleteLater();
      // An exception must not travel through Qt's event loop. It is reported here, outside the
      // script's loop, and so is not among the failed lines.
      try {
        WriteCommandScriptFile(file, TakePopupItems());
      } catch (...) {
        ApplicationHandleException("TMordanaMainForm", std::current_exception());
      }
    });
    timer->start(50);
  } else if (command == "language-list") {
    TMordanaLanguageSupportForm& form = *mainForm.LanguageSupportForm;
    form.PrepareShow();
    std::string lines = form.ComboBoxDisplayLanguage->isEnabled() ? "enabled\n" : "disabled\n";
    for (int i = 0; i < form.ComboBoxDisplayLanguage->count(); ++i)
      lines += form.ComboBoxDisplayLanguage->itemText(i).toStdString() + "\n";
    WriteCommandScriptFile(argument, lines);
  } else if (command == "choose-display-language") {
    // As the user picks it in the language-support window and presses OK.
    TMordanaLanguageSupportForm& form = *mainForm.LanguageSupportForm;
    form.PrepareShow();
    const int index = form.ComboBoxDisplayLanguage->findText(QString::fromStdString(argument));
    if (index < 0 || !form.ComboBoxDisplayLanguage->isEnabled()) throw Exception("No display language " + argument);
    form.ComboBoxDisplayLanguage->setCurrentIndex(index);
    form.show();
    form.BtnOKClick();
  } else if (command == "wait-activation") {
    QElapsedTimer clock;
    clock.start();
    while (!mainForm.FirstActivationDone) {
      if (clock.elapsed() > kWaitFileLimitMs) throw Exception("The main window was never activated");
      RunEventsFor(20);
    }
  } else if (command == "wait-view") {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      TAssyFormWindow* window = mainForm.ActiveDocument();
      // The active document is asked for again on each round, since it can change while events
      // run. A view counts as ready only after it has painted at least once.
      if (window && window->Document().GetView() && window->GLWin->ScenePaints() > 0) break;
      if (clock.elapsed() > kWaitFileLimitMs) throw Exception("The active document's view never drew");
      RunEventsFor(20);
    }
  } else if (command == "wait-splash") {
    WaitForSplash(&mainForm);
  } else if (command == "wait") {
    // std::stoi throws on text that is no number, which makes the line a failed one.
    RunEventsFor(std::stoi(argument));
  } else if (command == "wait-file") {
    QElapsedTimer clock;
    clock.start();
    // Only existence is tested, so whoever writes the file should let it appear complete, as
    // WriteCommandScriptFile does by renaming.
    while (!std::filesystem::exists(argument)) {
      if (clock.elapsed() > kWaitFileLimitMs) throw Exception("Waited in vain for " + argument);
      RunEventsFor(20);
    }
  } else if (command == "wait-message") {
    // "MS TEXT": until a message containing TEXT was shown.
    const size_t blank = argument.find(' ');
    const int limit = std::stoi(argument.substr(0, blank));
    const std::string text = blank == std::string::npos ? std::string() : argument.substr(blank + 1);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      // All messages since the start are searched, so one shown before this command satisfies it
      // at once. Without TEXT, any message at all does.
      const std::vector<std::string>& shown = ScriptAnswers().Shown();
      if (std::any_of(shown.begin(), shown.end(), [&](const std::string& m) { return m.find(text) != m.npos; })) break;
      if (clock.elapsed() > limit) throw Exception("No message \"" + text + "\" was shown");
      RunEventsFor(20);
    }
  } else if (command == "new-document") {
    mainForm.New1Click();
  } else if (command == "menu-insert") {
    // The Insert menu's item of the kind, as the user picks it.
    auto* item = mainForm.Insert1->findChild<QAction*>(QString::fromStdString(argument));
    // A disabled action ignores trigger, which would pass unnoticed, so it is treated like a
    // missing one.
    if (item == nullptr || !item->isEnabled()) throw Exception("No Insert menu item " + argument);
    item->trigger();
  } else if (command == "menu-action") {
    auto* action = mainForm.findChild<QAction*>(QString::fromStdString(argument));
    if (action == nullptr || !action->isEnabled()) throw Exception("No menu item " + argument);
    action->trigger();
  } else if (command == "status-text") {
    // The status line's passing message, then its standing text.
    WriteCommandScriptFile(argument, mainForm.statusBar()->currentMessage().toStdString() + "\n" +
                                         mainForm.LabelLeftBottom->text().toStdString() + "\n");
  } else if (command == "button-icons") {
    // The shown insertion buttons with a checksum of their picture, so that
    // a test can tell pictures apart.
    std::string lines;
    for (const TMordanaMainForm::TInsertionButton& b : mainForm.InsertionButtons()) {
      // A button's own state says nothing about a hidden toolbar around it, so the parent is
      // tested as well.
      if (!ToolbarButtonVisible(b.Button) || !b.Button->parentWidget()->isVisible()) continue;
      const QIcon icon = b.Button->icon();
      std::string picture = "none";
      if (!icon.isNull()) {
        // One fixed size and pixel format make the bytes comparable between buttons. At a screen
        // scale of 1 that is 24 x 24 x 4 = 2304 bytes.
        const QImage image = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
        // qHashBits is called with its default seed of 0, not a random one, so equal pictures give
        // equal checksums from run to run.
        picture = QString::number(qHashBits(image.constBits(), size_t(image.sizeInBytes())), 16).toStdString();
      }
      lines += b.Button->objectName().toStdString() + "\t" + picture + "\n";
    }
    WriteCommandScriptFile(argument, lines);
  } else if (command == "toolbar-click") {
    auto* button = mainForm.findChild<QAbstractButton*>(QString::fromStdString(argument));
    if (button == nullptr || !button->isEnabled()) throw Exception("No button " + argument);
    button->click();
  } else if (command == "button-state") {
    const size_t blank = argument.find(' ');
    const std::string file = argument.substr(0, blank);
    const std::string name = blank == std::string::npos ? std::string() : argument.substr(blank + 1);
    auto* button = mainForm.findChild<QAbstractButton*>(QString::fromStdString(name));
    if (button == nullptr) throw Exception("No button " + name);
    auto* tool = qobject_cast<QToolButton*>(button);
    // isVisibleTo asks whether the button would show if the main window did, so a hidden main
    // window does not turn the answer to 0.
    const bool visible = tool ? ToolbarButtonVisible(tool) : button->isVisibleTo(&mainForm);
    // Checked, enabled, visible: an unpressed button that can be used gives "0 1 1".
    WriteCommandScriptFile(file, std::string(button->isChecked() ? "1" : "0") + (button->isEnabled() ? " 1" : " 0") +
                                     (visible ? " 1" : " 0") + "\n");
  } else if (command == "view-perspective") {
    TwyOpenGLWindowComponentA* view = CommandScriptQtActiveWindow(mainForm).Document().GetView();
    if (view == nullptr) throw Exception("The active document has no view");
    WriteCommandScriptFile(argument, view->Camera->Perspective ? "1\n" : "0\n");
  } else if (command == "select") {
    // The tree item with that caption becomes the selected one.
    TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
    // The item is looked up before anything is deselected, so an unknown caption leaves the
    // selection as it was.
    TFeatureTreeItem* found = nullptr;
    for (int32_t i = 0; i < document.FeatureTree.Count() && !found; ++i)
      if (document.FeatureTree.GetItem(i)->GetText() == argument) found = document.FeatureTree.GetItem(i);
    if (found == nullptr) throw Exception("No tree item " + argument);
    document.FeatureTree.DeselectAll();
    found->SetSelected(/*value=*/true);
  } else if (command == "add-scan-feature") {
    TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
    TObject* scan = document.AddFeature(afSScan, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
    auto* feature = dynamic_cast<IFeatureInterface*>(scan);
    if (feature == nullptr) throw Exception("No scan feature in this build");
    // The model node goes in as a child of the new scan item, so the scan feature has to exist in
    // the tree first.
    document.AddFeature(afPModel, feature->GetTreeItem(), "NONE", /*asChild=*/true, /*ensureOutput=*/false);
  } else if (command == "scan-server") {
    std::istringstream words(argument);
    std::string address;
    int port = 0;
    if (!(words >> address >> port)) throw Exception("scan-server wants an address and a port");
    QWidget& form = ScanForm(mainForm);
    SetControlText(FindFormComponent(form, "Edit_IPaddress"), address);
    form.setProperty("ScanServerPort", port);
  } else if (command == "scan-start") {
    TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
    QWidget& form = ScanForm(mainForm);
    // The form is opened for editing before its start button is pressed, in the order a user would
    // do it.
    document.EditItem(document.FindItemOfKind(afSScan));
    auto* start = form.findChild<QPushButton*>(QStringLiteral("BtnOK"));
    if (start == nullptr) throw Exception("The scan form has no Start button");
    start->click();
  } else if (command == "wait-scan-state") {
    const int wanted = std::stoi(argument);
    QWidget& form = ScanForm(mainForm);
    QElapsedTimer clock;
    clock.start();
    // A property that was never set reads as 0. The state is sampled about every 20 ms, so this
    // suits states that last, not ones merely passed through.
    while (form.property("ScanState").toInt() != wanted) {
      if (clock.elapsed() > kWaitScanLimitMs)
        throw Exception("The scan never reached state " + argument + " (state " +
                        std::to_string(form.property("ScanState").toInt()) + ")");
      RunEventsFor(20);
    }
  } else if (command == "add-scan-settings") {
    TAssyForm& document = CommandScriptQtActiveWindow(mainForm).Document();
    if (!document.InsertScanPreferencesFeature(nullptr)) throw Exception("No scan settings in this build");
  } else if (command == "scan-settings-scanner") {
    // Chooses a scanner of the list as the user does.
    auto* box = qobject_cast<QComboBox*>(FindFormComponent(ScanSettingsForm(mainForm), "ComboBoxScannerName"));
    const int index = box ? box->findText(QString::fromStdString(argument)) : -1;
    if (index < 0) throw Exception("No scanner \"" + argument + "\" in the scan settings");
    box->setCurrentIndex(index);
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user;
    // handlers tied to that signal would not run without this line.
    emit box->activated(index);
  } else if (command == "scan-settings-ok") {
    auto* ok = ScanSettingsForm(mainForm).findChild<QPushButton*>(QStringLiteral("BtnOK"));
    if (ok == nullptr) throw Exception("The scan settings have no OK button");
    ok->click();
  } else if (command == "save-scan-settings-png") {
    QWidget& form = ScanSettingsForm(mainForm);
    // The form may not have been open yet. It stays shown afterwards.
    form.show();
    if (!form.grab().save(QString::fromStdString(argument), "PNG"))
      throw Exception("Cannot save the scan settings to " + argument);
  } else if (command == "save-scan-form-png") {
    if (!ScanForm(mainForm).grab().save(QString::fromStdString(argument), "PNG"))
      throw Exception("Cannot save the scan form to " + argument);
  } else if (command == "quit") {
    // The save question of a changed tree takes the script's answer, else
    // No; a window that still refuses to close (a save that failed) ends
    // the program with an error rather than leaving it to wait.
    SetMessageSink(&ScriptMessages());
    // Undoes "dialogs-by-hand", together with the sink set above, so that nothing asked while
    // closing waits for a person.
    if (TCautiousDialogs::Instance) TCautiousDialogs::Instance->ByHand = false;
    // Set before close, because the save question is asked inside that call.
    ScriptAnswers().SetQuitting(true);
    if (!mainForm.close()) {
      // The window lives on, so questions from here on get the ordinary answers again.
      ScriptAnswers().SetQuitting(false);
      Echo("quit: the main window stayed open");
      QCoreApplication::exit(1);
    }
    // Ends the script even when the window refused to close; lines after "quit" are not run.
    return false;
  } else if (!RunFormCommand(mainForm, command, argument) && !RunSkinCommand(mainForm, command, argument) &&
             !RunScanCommand(mainForm, command, argument)) {
    // Reached when none of the three other command sets knows the name, so a misspelt command is a
    // failed line and not a silent skip.
    throw Exception("Unknown command \"" + command + "\"");
  }
  return true;
}

}  // namespace

std::string TakeCommandScriptOption(std::vector<std::string>& arguments) {
  // Stops one short of the end, so the option without a file after it stays in the list, and an
  // empty list is handled without the size going below zero.
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != "--command-script") continue;
    std::string file = arguments[i + 1];
    // Takes out the option and its file together, so that the rest can be read as if they had not
    // been given: {"a", "--command-script", "s.txt", "b"} becomes {"a", "b"}. The name was copied
    // above, as erasing destroys it.
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                    arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return file;
  }
  return {};
}

void StartCommandScript(TMordanaMainForm& mainForm, const std::string& fileName) {
  // Sink and watcher are in place before the first line runs, so messages shown while the program
  // is still starting are answered too. The former sink is kept for "dialogs-by-hand".
  gProgramSink = SetMessageSink(&ScriptMessages());
  TCautiousDialogs::Instance = new TCautiousDialogs(&mainForm);
  QPointer<TMordanaMainForm> form(&mainForm);
  // Returns at once; the script begins when the event loop takes its first turn, and not at all if
  // the main window is gone by then.
  QTimer::singleShot(0, &mainForm, [form, fileName] {
    if (form) RunCommandScript(*form, fileName);
  });
}

// Returns the number of failed lines, or 1 when the script cannot be read, so 0 means that the
// lines run all succeeded.
int RunCommandScript(TMordanaMainForm& mainForm, const std::string& fileName) {
  std::ifstream in(fileName);
  if (!in) {
    Echo("cannot read " + fileName);
    return 1;
  }
  // Commands run events, in which the main window can be destroyed; the guarded pointer is tested
  // before each further line is read.
  QPointer<TMordanaMainForm> form(&mainForm);
  int failures = 0;
  std::string line;
  int number = 0;
  while (form && std::getline(in, line)) {
    // Blank and comment lines count too, so the echoed numbers match those of an editor.
    ++number;
    // Scripts with Windows line ends would otherwise carry a carriage return at the end of the
    // argument.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // "  set Edit1 a b" starts at 2 and has its blank at 5, giving the command "set" and the
    // argument "Edit1 a b". The command ends at a blank, not at a tab, and blanks at the end of
    // the line stay in the argument.
    const size_t blank = line.find(' ', start);
    const std::string command = line.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    const size_t argumentStart = blank == std::string::npos ? std::string::npos : line.find_first_not_of(' ', blank);
    const std::string argument = argumentStart == std::string::npos ? std::string() : line.substr(argumentStart);
    Echo(std::to_string(number) + ": " + line.substr(start));
    try {
      if (!RunCommand(*form, command, argument)) break;
    } catch (...) {
      // One failed line does not stop the script, so a single run shows all its failures.
      ++failures;
      Echo(std::to_string(number) + ": failed");
      // The windows a failed command was to open never came: their
      // prepared answers would answer the next command's windows instead.
      if (TCautiousDialogs::Instance && !TCautiousDialogs::Instance->Prepared.empty()) {
        Echo(std::to_string(TCautiousDialogs::Instance->Prepared.size()) + " prepared dialog answers dropped");
        TCautiousDialogs::Instance->Prepared.clear();
      }
      // Reported after the prepared answers are dropped, so that a dialog opened by the report
      // cannot take one of them.
      ApplicationHandleException("TMordanaMainForm", std::current_exception());
    }
  }
  Echo("done, " + std::to_string(failures) + " failed");
  return failures;
}

void WriteCommandScriptFile(const std::string& fileName, const std::string& text) {
  // Beside the target and thus normally on the same file system, where a rename is a single step:
  // a test waiting for the name never finds a half-written file.
  const std::string part = fileName + ".part";
  {
    // Binary, so that line ends stay "\n" on Windows as well. The block around the stream closes
    // it before the rename, which Windows may refuse for an open file.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    // Also catches a file that could not be opened, since the stream then stays in its failed
    // state. The target is left untouched in that case.
    if (!out.flush()) throw Exception("Cannot write " + part);
  }
  // Replaces an older file of that name, and throws if the rename fails.
  std::filesystem::rename(part, fileName);
}
