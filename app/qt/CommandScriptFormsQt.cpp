#include "app/qt/CommandScriptFormsQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/qt/CommandScriptQt.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FormControlsQt.h"
#include "features/qt/ModelFilesDialogQt.h"
#include "features/qt/OFeatureFormUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/qt/ejStayOnTopForm.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/features/qt/OStepVentFeatureBaseFormUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/qt/OInitialPlacementFeatureBaseFormUnit.h"
#include "hearing/shell/SPlaceVentFeatureUnit.h"
#include "hearing/shell/StepVentPlacementUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "lasts/qt/OLastStandardAlignmentFeatureFormUnit.h"
#include "lasts/qt/OLastTopCutFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "production/BRDFDefinitionFileUnit.h"
#include "production/qt/OCalculateBRDFFeatureFormUnit.h"
#include "production/qt/RegisteredPictureListQt.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

TAssyFormWindow& ActiveWindow(TMordanaMainForm& mainForm) {
  TAssyFormWindow* window = mainForm.ActiveDocument();
  if (window == nullptr) throw Exception("No active document");
  return *window;
}

QWidget& OpenForm(TMordanaMainForm& mainForm) {
  auto* form = dynamic_cast<QWidget*>(ActiveWindow(mainForm).Document().GetActiveFeatureForm());
  if (form == nullptr) throw Exception("No feature form is open");
  return *form;
}

TAssyFeature KindOfText(TAssyForm& document, const std::string& text) {
  const std::string name = text.rfind("af", 0) == 0 ? text.substr(2) : text;
  if (TAssyFeature kind = AssyFeatureFromName(name); kind != afNone) return kind;
  for (int32_t k = 0; k < kAssyFeatureCount; ++k)
    if (GetFeatureCaption(static_cast<TAssyFeature>(k)) == text) return static_cast<TAssyFeature>(k);
  (void)document;
  throw Exception("No feature kind \"" + text + "\"");
}

TFeatureTreeItem* ItemOfText(TAssyForm& document, const std::string& text) {
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (document.FeatureTree.GetItem(i)->GetText() == text) return document.FeatureTree.GetItem(i);
  throw Exception("No tree item \"" + text + "\"");
}

// A feature editor (Editors) or another of the program's tool windows.
bool ScriptToolWindow(QWidget* top, bool editors) {
  if (dynamic_cast<IFeatureEditor*>(top)) return editors;
  return !editors && qobject_cast<TStayOnTopForm*>(top) != nullptr;
}

// A button of the open operation's form, or else of a shown inspection
// editor, which stays open beside the operations, or of another shown tool
// window of the program (a form's own editor window, such as the tooth
// editor).
void PressFormButton(TMordanaMainForm& mainForm, const char* name) {
  auto* open = dynamic_cast<QWidget*>(ActiveWindow(mainForm).Document().GetActiveFeatureForm());
  QAbstractButton* button = open ? open->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
  // The editors first, then the other tool windows.
  for (bool editors : {true, false})
    for (QWidget* top : QApplication::topLevelWidgets())
      if (button == nullptr && top->isVisible() && ScriptToolWindow(top, editors))
        button = top->findChild<QAbstractButton*>(QString::fromLatin1(name));
  if (button == nullptr)
    throw Exception(open ? std::string("The open form has no ") + name : "No feature form is open");
  button->click();
}

// How a control's value is written and read in a script.
enum class TValueKind { Checked, Float, Int, Text };

TValueKind ValueKind(QObject* control) {
  switch (FormControlClass(control)) {
    case TFormControlClass::CheckBox:
    case TFormControlClass::RadioButton:
      return TValueKind::Checked;
    case TFormControlClass::NumEdit:
    case TFormControlClass::SuperSpin:
      return TValueKind::Float;
    case TFormControlClass::SpinEdit:
    case TFormControlClass::ComboBox:
    case TFormControlClass::RadioGroup:
    case TFormControlClass::ScrollBar:
    case TFormControlClass::TrackBar:
      return TValueKind::Int;
    default:
      return TValueKind::Text;
  }
}

void SetFormControl(QWidget& form, const std::string& argument) {
  const size_t blank = argument.find(' ');
  const std::string name = argument.substr(0, blank);
  const std::string value = blank == std::string::npos ? std::string() : argument.substr(blank + 1);
  QObject* control = FindFormComponent(form, name);
  if (control == nullptr) throw Exception("The open form has no control " + name);
  // A page control shows the page of that index, so that pictures can be
  // taken of every page.
  if (auto* pages = qobject_cast<QTabWidget*>(control)) {
    char* end = nullptr;
    const long page = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || page < 0 || page >= pages->count())
      throw Exception("The page control " + name + " has no page " + value);
    pages->setCurrentIndex(int(page));
    return;
  }
  // A list box selects the line of that index alone, as a click on it does.
  if (auto* list = qobject_cast<QListWidget*>(control)) {
    char* end = nullptr;
    const long row = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || row < 0 || row >= list->count())
      throw Exception("The list " + name + " has no line " + value);
    list->clearSelection();
    list->item(int(row))->setSelected(true);
    return;
  }
  switch (ValueKind(control)) {
    case TValueKind::Checked:
      SetControlChecked(control, value == "1" || value == "true" || value == "yes");
      break;
    case TValueKind::Float:
      SetControlFloat(control, std::stod(value));
      break;
    case TValueKind::Int:
      SetControlInt(control, std::stoi(value));
      break;
    case TValueKind::Text:
      SetControlText(control, value);
  }
}

void ClickView(TMordanaMainForm& mainForm, const std::string& argument) {
  std::istringstream words(argument);
  int x = 0, y = 0;
  std::string buttonName, modifierNames;
  if (!(words >> x >> y >> buttonName)) throw Exception("view-click wants X Y BUTTON [MODIFIERS]");
  words >> modifierNames;
  const Qt::MouseButton button = buttonName == "right"    ? Qt::RightButton
                                 : buttonName == "middle" ? Qt::MiddleButton
                                                          : Qt::LeftButton;
  Qt::KeyboardModifiers modifiers;
  if (modifierNames.find("shift") != std::string::npos) modifiers |= Qt::ShiftModifier;
  if (modifierNames.find("ctrl") != std::string::npos) modifiers |= Qt::ControlModifier;
  if (modifierNames.find("alt") != std::string::npos) modifiers |= Qt::AltModifier;
  QWidget* view = ActiveWindow(mainForm).GLWin;
  const QPointF local(x, y);
  const QPointF global = view->mapToGlobal(local.toPoint());
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, modifiers);
  QApplication::sendEvent(view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, modifiers);
  QApplication::sendEvent(view, &release);
  // A double click: the second press comes as the double-click event.
  if (modifierNames.find("double") != std::string::npos) {
    QMouseEvent second(QEvent::MouseButtonDblClick, local, global, button, button, modifiers);
    QApplication::sendEvent(view, &second);
    QApplication::sendEvent(view, &release);
  }
}

// "FILE NAME [ROW]" split.
struct TControlArguments {
  std::string File, Name;
  int Row = -1;
};

TControlArguments ControlArguments(const std::string& argument, const char* command) {
  std::istringstream words(argument);
  TControlArguments a;
  if (!(words >> a.File >> a.Name)) throw Exception(std::string(command) + " wants FILE NAME");
  words >> a.Row;
  return a;
}

// The control of the open operation's form, or else of a shown inspection
// editor, which stays open beside the operations, or of another shown tool
// window of the program.
QWidget& FormControl(TMordanaMainForm& mainForm, const std::string& name) {
  auto* open = dynamic_cast<QWidget*>(ActiveWindow(mainForm).Document().GetActiveFeatureForm());
  QWidget* control = open ? qobject_cast<QWidget*>(FindFormComponent(*open, name)) : nullptr;
  for (bool editors : {true, false})
    for (QWidget* top : QApplication::topLevelWidgets())
      if (control == nullptr && top->isVisible() && ScriptToolWindow(top, editors))
        control = qobject_cast<QWidget*>(FindFormComponent(*top, name));
  if (control == nullptr) throw Exception("No open form has a control " + name);
  return *control;
}

// Where the control (or a list's row) shows on the screen.
void WriteControlRect(TMordanaMainForm& mainForm, const std::string& argument) {
  const TControlArguments a = ControlArguments(argument, "control-rect");
  QWidget& control = FormControl(mainForm, a.Name);
  QWidget* widget = &control;
  QRect local = control.rect();
  if (auto* list = qobject_cast<QListWidget*>(&control); list && a.Row >= 0) {
    if (a.Row >= list->count()) throw Exception("The list " + a.Name + " has no row " + std::to_string(a.Row));
    list->scrollToItem(list->item(a.Row));
    widget = list->viewport();
    local = list->visualItemRect(list->item(a.Row));
  }
  const QPoint topLeft = widget->mapToGlobal(local.topLeft());
  WriteCommandScriptFile(a.File, std::to_string(topLeft.x()) + " " + std::to_string(topLeft.y()) + " " +
                                     std::to_string(local.width()) + " " + std::to_string(local.height()) + "\n");
}

// "visible enabled" and the value; a list's lines one a line after that.
void WriteControlState(TMordanaMainForm& mainForm, const std::string& argument) {
  const TControlArguments a = ControlArguments(argument, "control-state");
  QWidget& control = FormControl(mainForm, a.Name);
  std::string text = std::string(control.isVisible() ? "1" : "0") + (control.isEnabled() ? " 1\n" : " 0\n");
  if (auto* list = qobject_cast<QListWidget*>(&control)) {
    for (int i = 0; i < list->count(); ++i) text += list->item(i)->text().toStdString() + "\n";
  } else if (auto* label = qobject_cast<QLabel*>(&control)) {
    text += label->text().toStdString() + "\n";
  } else if (auto* bar = qobject_cast<QStatusBar*>(&control)) {
    text += bar->currentMessage().toStdString() + "\n";
  } else {
    switch (ValueKind(&control)) {
      case TValueKind::Float:
        text += std::to_string(ControlFloat(&control)) + "\n";
        break;
      case TValueKind::Checked:
        text += ControlChecked(&control) ? "1\n" : "0\n";
        break;
      case TValueKind::Int:
        text += std::to_string(ControlInt(&control)) + "\n";
        break;
      case TValueKind::Text:
        text += ControlText(&control) + "\n";
    }
  }
  WriteCommandScriptFile(a.File, text);
}

// The open operation's output: its facet count, then the marked facets'
// numbers.
void WriteOutputMarks(TMordanaMainForm& mainForm, const std::string& file) {
  auto* form = dynamic_cast<TOFeatureForm*>(&OpenForm(mainForm));
  TSysModel* output = form ? form->GetOutputModel() : nullptr;
  if (output == nullptr) throw Exception("The open form is no operation with an output");
  std::string text = std::to_string(output->Facets.Count) + "\n";
  int32_t i = 0;
  for (const TSysFacet* f : output->Facets) {
    if (f->Flags & 1) text += std::to_string(i) + "\n";
    ++i;
  }
  WriteCommandScriptFile(file, text);
}

// The curves of the open editor's output: per curve a line "NAME<TAB>
// closed<TAB>count", then its control points "x y z", one a line.
void WriteOutputSplines(TMordanaMainForm& mainForm, const std::string& file) {
  QWidget& open = OpenForm(mainForm);
  TSysModel* output = nullptr;
  if (auto* form = dynamic_cast<TOFeatureForm*>(&open)) output = form->GetOutputModel();
  if (auto* editor = dynamic_cast<IFeatureEditor*>(&open); editor && !output)
    if (auto* feature = dynamic_cast<TOFeature*>(editor->GetFeature()))
      output = dynamic_cast<TSysModel*>(feature->GetOutputModel());
  if (output == nullptr) throw Exception("The open form is no operation with an output");
  std::string text;
  char line[96];
  for (const TSysSpline* s : *output->Splines) {
    text += s->Name + "\t" + (s->GetClosed() ? "1" : "0") + "\t" + std::to_string(s->PointCount) + "\n";
    for (const TSysVertex* v : s->Points()) {
      std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", static_cast<double>(v->X), static_cast<double>(v->Y),
                    static_cast<double>(v->Z));
      text += line;
    }
  }
  WriteCommandScriptFile(file, text);
}

}  // namespace

int32_t TScriptAnswerSink::Show(const TMessageRequest& request) {
  shown_.push_back(request.Text);
  if (answers_.empty() && quitting_ && (request.Buttons & mbNo)) {
    std::fprintf(stderr, "message (answered no, the script quits): %s\n", request.Text.c_str());
    std::fflush(stderr);
    return mrNo;
  }
  if (answers_.empty()) return TConsoleMessageSink::Show(request);
  const int32_t answer = answers_.front();
  answers_.pop_front();
  const char* said = answer == mrYes      ? "yes"
                     : answer == mrOk     ? "ok"
                     : answer == mrCancel ? "cancel"
                     : answer == mrIgnore ? "ignore"
                                          : "no";
  std::fprintf(stderr, "message (answered %s): %s\n", said, request.Text.c_str());
  std::fflush(stderr);
  return answer;
}

TScriptAnswerSink& ScriptAnswers() {
  static TScriptAnswerSink sink;
  return sink;
}

namespace {

// The skin fills the final placement's component list from the order; here
// "place-components-add KIND FILE" adds a main electronics, receiver, free
// component or initial vent with that model to the open editor's feature (opened again), and
// "place-components-dump FILE" writes each component's matrix and collision
// flag, one line each.
void RunPlaceComponentsCommand(TAssyForm& document, const std::string& command, const std::string& argument) {
  IFeatureEditor* editor = document.GetActiveFeatureForm();
  auto* feature = editor ? dynamic_cast<TOPlaceComponentsFeature*>(editor->GetFeature()) : nullptr;
  if (feature == nullptr) throw Exception("No final-placement editor is open");
  if (command == "place-components-dump") {
    std::string text;
    char line[64];
    for (int32_t i = 0; i < feature->Components().Count(); ++i) {
      TdovComponent* c = feature->Components().GetComponent(i);
      auto* floating = dynamic_cast<TdovFloatingComponent*>(c);
      text += std::to_string(i) + " " + (floating && floating->Colliding ? "1" : "0");
      const TMatrix4x4f m = c->GetMatrix();
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) {
          std::snprintf(line, sizeof line, " %.9g", static_cast<double>(m[r][k]));
          text += line;
        }
      text += "\n";
    }
    WriteCommandScriptFile(argument, text);
    return;
  }
  const size_t blank = argument.find(' ');
  const std::string kind = argument.substr(0, blank);
  const std::string file = blank == std::string::npos ? "" : argument.substr(blank + 1);
  TdovComponent* component = nullptr;
  if (kind == "main")
    component = new THearingInstrumentMainElectronicsComponent();
  else if (kind == "receiver")
    component = new THearingInstrumentTransducerComponent();
  else if (kind == "free")
    component = new THearingInstrumentFreeFloatingComponent();
  else if (kind == "vent")
    component = new THearingInstrumentInitialVentComponent();
  else
    throw Exception("place-components-add wants main, receiver, free or vent");
  component->Name = kind;
  component->SetVisualModel(file);
  feature->Components().Add(component);
  editor->Hide();
  document.EditItem(feature->GetTreeItem());
}

// The edition hands the initial placement the place-components feature's
// component list (the same objects); "initial-placement-bind" does that for
// the first two such features of the tree, and "initial-placement-dump FILE"
// writes the initial placement's component matrices as
// place-components-dump does.
void RunInitialPlacementCommand(TAssyForm& document, const std::string& command, const std::string& argument) {
  TOInitialPlacementFeature* initial = nullptr;
  TOPlaceComponentsFeature* place = nullptr;
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
    TObject* data = document.FeatureTree.GetItem(i)->GetData();
    if (!initial) initial = dynamic_cast<TOInitialPlacementFeature*>(data);
    if (!place) place = dynamic_cast<TOPlaceComponentsFeature*>(data);
  }
  if (initial == nullptr) throw Exception("No initial placement feature in the tree");
  if (command == "initial-placement-bind") {
    if (place == nullptr) throw Exception("No place-components feature in the tree");
    initial->GetComponents().CopyPointersFrom(place->Components());
    initial->SyncDisplayModels();
    return;
  }
  if (command == "initial-placement-vent-source") {
    // As for the vent feature: the skin would hand the materials file and
    // the ordered vent over, and the edition links the inner shell.
    static std::vector<std::unique_ptr<THearingInstrumentMaterialsFile>> initialVentFiles;
    std::istringstream words(argument);
    std::string file, id;
    if (!(words >> file >> id)) throw Exception("initial-placement-vent-source wants a file and a vent ID");
    auto materials = std::make_unique<THearingInstrumentMaterialsFile>();
    materials->LoadFromFile(file);
    for (int32_t i = 0; i < initial->GetComponents().Count(); ++i)
      if (auto* vent =
              dynamic_cast<THearingInstrumentInitialVentComponent*>(initial->GetComponents().GetComponent(i))) {
        vent->VentSource = materials.get();
        vent->VentID = id;
      }
    initialVentFiles.push_back(std::move(materials));
    for (int32_t i = 0; i < document.FeatureTree.Count() && !initial->GetInnerShellLink(); ++i)
      if (auto* model = dynamic_cast<TPModelFeature*>(document.FeatureTree.GetItem(i)->GetData()))
        initial->AddFeatureLinkInnerShell(model);
    return;
  }
  if (command == "initial-placement-vent") {
    // The initial vent's spline: its points, one line each.
    std::string text;
    char line[96];
    for (int32_t i = 0; i < initial->GetComponents().Count(); ++i)
      if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(initial->GetComponents().GetComponent(i)))
        for (TSysVertex* v : vent->Spline->Points()) {
          std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", static_cast<double>(v->X), static_cast<double>(v->Y),
                        static_cast<double>(v->Z));
          text += line;
        }
    WriteCommandScriptFile(argument, text);
    return;
  }
  if (command == "initial-placement-vent-tube") {
    std::string text;
    char line[96];
    for (int32_t i = 0; i < initial->GetComponents().Count(); ++i)
      if (dynamic_cast<THearingInstrumentInitialVentComponent*>(initial->GetComponents().GetComponent(i))) {
        const TSysModel* tube = initial->DisplayModel(i);
        std::snprintf(line, sizeof line, "%d %06X %.9g\n", tube ? tube->Facets.Count : 0,
                      tube ? static_cast<unsigned>(tube->Color) : 0u, static_cast<double>(initial->VentLength));
        text += line;
      }
    WriteCommandScriptFile(argument, text);
    return;
  }
  std::string text;
  char number[32];
  for (int32_t i = 0; i < initial->GetComponents().Count(); ++i) {
    const TMatrix4x4f m = initial->GetComponents().GetComponent(i)->GetMatrix();
    text += std::to_string(i);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k) {
        std::snprintf(number, sizeof number, " %.9g", static_cast<double>(m[r][k]));
        text += number;
      }
    text += "\n";
  }
  WriteCommandScriptFile(argument, text);
}

}  // namespace

bool RunFormCommand(TMordanaMainForm& mainForm, const std::string& command, const std::string& argument) {
  if (command == "insert") {
    // As the Insert menu's operation items do: behind the selected item.
    TAssyForm& document = ActiveWindow(mainForm).Document();
    TFeatureTreeItem* selected = document.FeatureTree.GetSelected();
    if (selected == nullptr) selected = document.FeatureTree.GetLast();
    TObject* feature = document.AddFeature(KindOfText(document, argument), selected, "NONE", /*asChild=*/false,
                                           /*ensureOutput=*/true);
    IFeatureInterface* f = GetFeatureInterface(feature);
    if (f == nullptr) throw Exception("No feature of kind " + argument + " in this build");
    document.EditItem(f->GetTreeItem());
  } else if (command == "edit") {
    TAssyForm& document = ActiveWindow(mainForm).Document();
    document.EditItem(ItemOfText(document, argument));
  } else if (command == "rename-open" || command == "rename-last") {
    // The open editor's tree item, or the tree's last item, takes the text,
    // as a rename in the tree control does; a skin binds it by that text at
    // its next start.
    TFeatureTreeItem* item = nullptr;
    if (command == "rename-open") {
      IFeatureInterface* feature = GetFeatureInterface(dynamic_cast<TObject*>(&OpenForm(mainForm)));
      item = feature ? feature->GetTreeItem() : nullptr;
    } else {
      item = ActiveWindow(mainForm).Document().FeatureTree.GetLast();
    }
    if (item == nullptr) throw Exception("No tree item to rename");
    item->SetText(argument);
  } else if (command == "set") {
    SetFormControl(OpenForm(mainForm), argument);
  } else if (command == "click") {
    PressFormButton(mainForm, argument.c_str());
  } else if (command == "fold") {
    const size_t blank = argument.find(' ');
    auto* group = OpenForm(mainForm).findChild<TvoGroup*>(QString::fromStdString(argument.substr(0, blank)));
    if (group == nullptr) throw Exception("The open form has no group " + argument.substr(0, blank));
    group->SetCollapsed(blank != std::string::npos && argument.substr(blank + 1) == "1");
  } else if (command == "wait-form") {
    // "MS CAPTION": until a feature form with that caption is open, as a
    // workflow opens its editors on its own.
    const size_t blank = argument.find(' ');
    const int limit = std::stoi(argument.substr(0, blank));
    const QString caption = QString::fromStdString(blank == std::string::npos ? "" : argument.substr(blank + 1));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      TAssyFormWindow* window = mainForm.ActiveDocument();
      auto* form = window ? dynamic_cast<QWidget*>(window->Document().GetActiveFeatureForm()) : nullptr;
      if (form && form->isVisible() && form->windowTitle() == caption) break;
      // An inspection editor stays open beside the operations.
      bool shown = false;
      for (QWidget* top : QApplication::topLevelWidgets())
        shown = shown || (top->isVisible() && dynamic_cast<IFeatureEditor*>(top) && top->windowTitle() == caption);
      if (shown) break;
      if (clock.elapsed() > limit) throw Exception("No feature form \"" + caption.toStdString() + "\" opened");
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  } else if (command == "bool-shapes-materials") {
    // The skin hands the custom-shapes feature its materials file; here the
    // script does, for the open editor's feature. The files live as long as
    // the program, as the skin's does.
    static std::vector<std::unique_ptr<THearingInstrumentMaterialsFile>> files;
    TAssyForm& document = ActiveWindow(mainForm).Document();
    IFeatureEditor* editor = document.GetActiveFeatureForm();
    auto* feature = editor ? dynamic_cast<TOBoolShapesFeature*>(editor->GetFeature()) : nullptr;
    if (feature == nullptr) throw Exception("No custom-shapes editor is open");
    auto file = std::make_unique<THearingInstrumentMaterialsFile>();
    file->LoadFromFile(argument);
    feature->GetComponent().SetMaterialsFile(file.get());
    files.push_back(std::move(file));
    // Opened again, the editor lists the file's sequences.
    editor->Hide();
    document.EditItem(feature->GetTreeItem());
  } else if (command == "place-components-add" || command == "place-components-dump") {
    RunPlaceComponentsCommand(ActiveWindow(mainForm).Document(), command, argument);
  } else if (command == "initial-placement-bind" || command == "initial-placement-dump" ||
             command == "initial-placement-vent" || command == "initial-placement-vent-source" ||
             command == "initial-placement-vent-tube") {
    RunInitialPlacementCommand(ActiveWindow(mainForm).Document(), command, argument);
  } else if (command == "initial-placement-handle") {
    // Where the open initial placement editor's move handle of the main
    // electronics shows on the screen, as view-point writes it.
    TAssyFormWindow& window = ActiveWindow(mainForm);
    auto* editor = dynamic_cast<TOInitialPlacementFeatureBaseForm*>(window.Document().GetActiveFeatureForm());
    TwyOpenGLWindowComponentA* view = window.Document().GetView();
    if (editor == nullptr || view == nullptr) throw Exception("No initial placement editor is open");
    TVector3f w;
    view->ConvertPoint(0, editor->MoveHandle, w);
    const QPoint local(static_cast<int>(std::lround(w.X)), view->GetViewHeight() - static_cast<int>(std::lround(w.Y)));
    const QPoint global = window.GLWin->mapToGlobal(local);
    WriteCommandScriptFile(argument, std::to_string(global.x()) + " " + std::to_string(global.y()) + "\n");
  } else if (command == "top-cut-balls") {
    // Pick rays for the open last top cut form, one "OX OY OZ DX DY DZ" a
    // line in model coordinates, each as a left click in the view gives it:
    // the first three place the balls, the form the fourth.
    auto* form = dynamic_cast<TOLastTopCutFeatureForm*>(ActiveWindow(mainForm).Document().GetActiveFeatureForm());
    if (form == nullptr) throw Exception("No last top cut form is open");
    std::ifstream rays(argument);
    if (!rays) throw Exception("top-cut-balls cannot read " + argument);
    for (std::string line; std::getline(rays, line);) {
      std::istringstream in(line);
      TVector3f origin{}, direction{};
      if (!(in >> origin.X >> origin.Y >> origin.Z >> direction.X >> direction.Y >> direction.Z)) continue;
      if (!(VectorLength3f(direction) > 0)) throw Exception("top-cut-balls: a ray without a direction");
      const int32_t before = form->Balls().Count;
      form->RayDown(origin, VectorNormalize3f(direction));
      form->RayUp();
      if (before < 3 && form->Balls().Count <= before) throw Exception("top-cut-balls: a ray met no surface: " + line);
    }
  } else if (command == "step-vent-materials") {
    // As for the custom shapes: the skin would hand the file over.
    static std::vector<std::unique_ptr<THearingInstrumentMaterialsFile>> stepVentFiles;
    TAssyForm& document = ActiveWindow(mainForm).Document();
    IFeatureEditor* editor = document.GetActiveFeatureForm();
    auto* feature = editor ? dynamic_cast<TOStepVentFeature*>(editor->GetFeature()) : nullptr;
    if (feature == nullptr) throw Exception("No step-vent editor is open");
    auto file = std::make_unique<THearingInstrumentMaterialsFile>();
    file->LoadFromFile(argument);
    feature->MaterialsFile = file.get();
    feature->ForgetOfferedStepVents();
    stepVentFiles.push_back(std::move(file));
    editor->Hide();
    document.EditItem(feature->GetTreeItem());
  } else if (command == "vent-materials") {
    // As for the step vents: the skin would hand the file over.
    static std::vector<std::unique_ptr<THearingInstrumentMaterialsFile>> ventFiles;
    TAssyForm& document = ActiveWindow(mainForm).Document();
    IFeatureEditor* editor = document.GetActiveFeatureForm();
    auto* feature = editor ? dynamic_cast<TOVentFeature*>(editor->GetFeature()) : nullptr;
    if (feature == nullptr) throw Exception("No vent editor is open");
    auto file = std::make_unique<THearingInstrumentMaterialsFile>();
    file->LoadFromFile(argument);
    feature->MaterialsFile = file.get();
    ventFiles.push_back(std::move(file));
    editor->Hide();
    document.EditItem(feature->GetTreeItem());
  } else if (command == "place-vent-list") {
    // "FILE|ID": the vent list and the vent of the open place-vent editor's
    // source, which the hearing-shell tree would hold.
    TAssyForm& document = ActiveWindow(mainForm).Document();
    IFeatureEditor* editor = document.GetActiveFeatureForm();
    auto* feature = editor ? dynamic_cast<TSPlaceVentFeature*>(editor->GetFeature()) : nullptr;
    if (feature == nullptr) throw Exception("No place-vent editor is open");
    const size_t bar = argument.rfind('|');
    if (bar == std::string::npos) throw Exception("place-vent-list wants FILE|ID: " + argument);
    feature->SetVentXMLFileName(argument.substr(0, bar));
    feature->SetSelectedVentID(argument.substr(bar + 1));
  } else if (command == "place-vent-path") {
    // The open place-vent source's path points, one "x y z" a line, and
    // whether it is finished.
    TAssyForm& document = ActiveWindow(mainForm).Document();
    TFeatureTreeItem* item = document.FindItemOfKind(afSPlaceVentFeature);
    auto* feature = item ? dynamic_cast<TSPlaceVentFeature*>(item->GetData()) : nullptr;
    if (feature == nullptr) throw Exception("The document has no place-vent source");
    std::string text = feature->GetPath().AllSet ? "finished\n" : "open\n";
    text += "links " + std::to_string(int(feature->GetLink(0) != nullptr) + int(feature->GetLink(1) != nullptr)) +
            " vent " + std::to_string(int(feature->HasVent())) + "\n";
    char row[96];
    for (TSysVertex* v : feature->GetPath().Points()) {
      std::snprintf(row, sizeof row, "%.4f %.4f %.4f\n", double(v->X), double(v->Y), double(v->Z));
      text += row;
    }
    WriteCommandScriptFile(argument, text);
  } else if (command == "tip-fittings-max-tilt" || command == "tip-fittings-dump") {
    // The document's transducer exit: the tilt the edition takes from the
    // wax guard, and its placement for the test to compare.
    TAssyFormWindow& window = ActiveWindow(mainForm);
    TFeatureTreeItem* item = window.Document().FindItemOfKind(afOTipFittings);
    auto* f = item ? dynamic_cast<TOTipFittingsFeature*>(item->GetData()) : nullptr;
    if (f == nullptr) throw Exception("The document has no transducer exit");
    if (command == "tip-fittings-max-tilt") {
      f->SetMaxTilt(std::stof(argument));
    } else {
      TVector3f d{};
      f->GetFittingDirection(d);
      char text[400];
      std::snprintf(text, sizeof text, "%.5f %.5f %.5f\n%.5f %.5f %.5f\n%.5f %.5f %.5f\n%.5f %.5f %.5f\n", d.X, d.Y,
                    d.Z, f->FittingRayOrigin.X, f->FittingRayOrigin.Y, f->FittingRayOrigin.Z, f->FittingRayDirection.X,
                    f->FittingRayDirection.Y, f->FittingRayDirection.Z, f->MaxTilt, f->OffsetHeight, f->Rotation);
      WriteCommandScriptFile(argument, text);
    }
  } else if (command == "step-vent-handle") {
    std::istringstream in(argument);
    std::string file;
    int index = 0;
    if (!(in >> file >> index) || index < 1 || index > 4) throw Exception("step-vent-handle wants a file and 1 .. 4");
    float angle = 0;
    const bool turned = static_cast<bool>(in >> angle);
    TAssyFormWindow& window = ActiveWindow(mainForm);
    auto* form = dynamic_cast<TOStepVentFeatureBaseForm*>(window.Document().GetActiveFeatureForm());
    TwyOpenGLWindowComponentA* view = window.Document().GetView();
    if (form == nullptr || form->Feature() == nullptr || view == nullptr)
      throw Exception("No step-vent editor is open");
    const auto screen = [&](const TVector3f& p) {
      TVector3f w;
      view->ConvertPoint(0, p, w);
      const QPoint local(static_cast<int>(std::lround(w.X)),
                         view->GetViewHeight() - static_cast<int>(std::lround(w.Y)));
      const QPoint global = window.GLWin->mapToGlobal(local);
      return std::to_string(global.x()) + " " + std::to_string(global.y());
    };
    const TStepVentHandles& handles = form->Handles();
    std::string text = screen(handles.Handle(index));
    if (turned) {
      const TOStepVentFeature& f = *form->Feature();
      const TVector3f n = f.FrameNormal();
      const TVector3f side = VectorCross3f(n, f.Direction);
      const double a = angle * 3.14159265358979323846 / 180;
      const TVector3f d = VectorAdd3f(VectorScale3f(f.Direction, static_cast<float>(std::cos(a))),
                                      VectorScale3f(side, static_cast<float>(std::sin(a))));
      text += " " + screen(VectorAdd3f(handles.Handle(4), VectorScale3f(d, handles.ArmLength)));
    }
    WriteCommandScriptFile(file, text + "\n");
  } else if (command == "spline-cut-b-materials" || command == "spline-cut-b-handle" ||
             command == "spline-cut-b-step-vent") {
    // The intersection cut's step vent: the skin would hand over the
    // materials file; the handles' screen points (and where a drag of the
    // tilt or the direction handle goes) and the step-vent fields for the
    // test to read.
    static std::vector<std::unique_ptr<THearingInstrumentMaterialsFile>> splineCutBFiles;
    TAssyFormWindow& window = ActiveWindow(mainForm);
    auto* form = dynamic_cast<TOSplineCutBFeatureForm*>(window.Document().GetActiveFeatureForm());
    if (form == nullptr) throw Exception("No intersection cut form is open");
    TStepVentPlacement& p = form->StepVentPlacement();
    std::istringstream in(argument);
    std::string file;
    in >> file;
    if (command == "spline-cut-b-materials") {
      auto materials = std::make_unique<THearingInstrumentMaterialsFile>();
      materials->LoadFromFile(file);
      form->SetMaterialsFile(materials.get());
      splineCutBFiles.push_back(std::move(materials));
      form->FillStepVentTypes();
      form->ComboBoxOstravaStepVentTypeChange();
    } else if (command == "spline-cut-b-handle") {
      int index = 0;
      TwyOpenGLWindowComponentA* view = window.Document().GetView();
      if (!(in >> index) || index < 1 || index > 4 || view == nullptr)
        throw Exception("spline-cut-b-handle wants a file and 1 .. 4");
      const auto screen = [&](const TVector3f& q) {
        TVector3f w;
        view->ConvertPoint(0, q, w);
        const QPoint local(static_cast<int>(std::lround(w.X)),
                           view->GetViewHeight() - static_cast<int>(std::lround(w.Y)));
        const QPoint global = window.GLWin->mapToGlobal(local);
        return std::to_string(global.x()) + " " + std::to_string(global.y());
      };
      const TVector3f up = p.Up();
      const TVector3f side = VectorNormalize3f(VectorCross3f(up, p.Direction));
      std::string text = screen(p.Handles[index]);
      if (index == 1) text += " " + screen(VectorAdd3f(p.Handles[4], VectorScale3f(side, p.HandleDistance)));
      if (index == 3) text += " " + screen(VectorAdd3f(VectorAdd3f(p.Handles[2], up), VectorScale3f(p.Direction, 10)));
      WriteCommandScriptFile(file, text + "\n");
    } else {
      std::ostringstream text;
      // The tilt and depth scale as their edits (and the record) hold them.
      text << form->StepVentID << "\n"
           << (p.IsPlaced() ? 1 : 0) << " " << form->EditStepVentRotation->GetValue() << " "
           << form->EditStepVentDepthScale->GetValue() << "\n";
      for (const TVector3f* v : form->StepVentVectors()) text << v->X << " " << v->Y << " " << v->Z << "\n";
      WriteCommandScriptFile(file, text.str());
    }
  } else if (command == "spline-cut-b-full-concha" || command == "spline-cut-b-point" ||
             command == "spline-cut-b-splines") {
    // The intersection cut's splines: the skin would set the full-concha
    // style; a test drags a spline point from its screen point and reads
    // both splines with the output's counts back.
    TAssyFormWindow& window = ActiveWindow(mainForm);
    auto* form = dynamic_cast<TOSplineCutBFeatureForm*>(window.Document().GetActiveFeatureForm());
    if (form == nullptr) throw Exception("No intersection cut form is open");
    if (command == "spline-cut-b-full-concha") {
      form->SetFullConga(argument == "1");
    } else if (command == "spline-cut-b-point") {
      // The point of the lower spline nearest the viewer, where it shows
      // and where a drag 14 pixels to the right ends.
      TwyOpenGLWindowComponentA* view = window.Document().GetView();
      if (view == nullptr) throw Exception("The active document has no view");
      TVector3f bottomCentre{}, topCentre{};
      form->Op.BottomSpline().GetCenter(bottomCentre);
      form->Op.TopSpline().GetCenter(topCentre);
      const bool bottomLower = bottomCentre.Y <= topCentre.Y;
      const TSysSpline& spline = bottomLower ? form->Op.BottomSpline() : form->Op.TopSpline();
      int32_t index = -1, at = 0;
      TVector3f best{}, shown{};
      for (const TSysVertex* v : spline.Points()) {
        TVector3f w;
        view->ConvertPoint(0, v->Position(), w);
        if (index < 0 || w.Z < shown.Z) {
          index = at;
          best = v->Position();
          shown = w;
        }
        ++at;
      }
      if (index < 0) throw Exception("The intersection cut has no spline points");
      const QPoint global = window.GLWin->mapToGlobal(QPoint(
          static_cast<int>(std::lround(shown.X)), view->GetViewHeight() - static_cast<int>(std::lround(shown.Y))));
      char text[200];
      std::snprintf(text, sizeof text, "%d %d %d %d\n%s %d\n%.9g %.9g %.9g\n", global.x(), global.y(), global.x() + 14,
                    global.y(), bottomLower ? "bottom" : "top", index, static_cast<double>(best.X),
                    static_cast<double>(best.Y), static_cast<double>(best.Z));
      WriteCommandScriptFile(argument, text);
    } else {
      std::string text = std::string(form->GetFullConga() ? "1" : "0") + " " + (form->IsFast() ? "1" : "0") + "\n";
      char line[96];
      for (const TSysSpline* s : {&form->Op.BottomSpline(), &form->Op.TopSpline()}) {
        text += std::to_string(s->PointCount) + "\n";
        for (const TSysVertex* v : s->Points()) {
          std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", static_cast<double>(v->X), static_cast<double>(v->Y),
                        static_cast<double>(v->Z));
          text += line;
        }
      }
      const TSysModel* output = form->GetOutputModel();
      text += output ? std::to_string(output->Vertices.Count) + " " + std::to_string(output->Facets.Count) + "\n"
                     : "-1 -1\n";
      WriteCommandScriptFile(argument, text);
    }
  } else if (command == "ok") {
    PressFormButton(mainForm, "BtnOK");
  } else if (command == "apply") {
    PressFormButton(mainForm, "BtnApply");
  } else if (command == "cancel") {
    PressFormButton(mainForm, "BtnCancel");
  } else if (command == "rebuild") {
    TAssyForm& document = ActiveWindow(mainForm).Document();
    IFeatureInterface* feature = GetFeatureInterface(dynamic_cast<TObject*>(document.GetActiveFeatureForm()));
    if (feature == nullptr) feature = GetItemFeatureInterface(document.FeatureTree.GetSelected());
    if (feature == nullptr) throw Exception("Nothing to rebuild");
    feature->Rebuild();
  } else if (command == "link") {
    // As dropping the tree item with that caption on the open form does;
    // the editor of a feature object links to the feature on its item.
    TAssyForm& document = ActiveWindow(mainForm).Document();
    IFeatureEditor* editor = document.GetActiveFeatureForm();
    IFeatureInterface* form = GetFeatureInterface(dynamic_cast<TObject*>(editor));
    if (form == nullptr && editor != nullptr) form = GetItemFeatureInterface(editor->GetTreeItem());
    if (form == nullptr) throw Exception("No open form to link to");
    form->AddFeatureLink(ItemOfText(document, argument));
  } else if (command == "open-files") {
    // The next multi-file open dialog answers these files ("|" between
    // them) without showing itself.
    std::vector<std::string> files;
    std::istringstream names(argument);
    for (std::string name; std::getline(names, name, '|');)
      if (!name.empty()) files.push_back(name);
    SetModelFilesDialog([files](std::vector<std::string>& chosen) {
      chosen = files;
      SetModelFilesDialog(nullptr);
      return !chosen.empty();
    });
    // The picture lists' dialog likewise.
    SetPictureOpenDialog([files](bool, std::vector<std::string>& chosen) {
      chosen = files;
      SetPictureOpenDialog(nullptr);
      return !chosen.empty();
    });
  } else if (command == "open-file") {
    // The next single-file open dialog of a form answers this file without
    // showing itself.
    SetModelOpenDialog([argument](const std::string&, const std::string&, const std::string&, std::string& chosen) {
      chosen = argument;
      SetModelOpenDialog(nullptr);
      return true;
    });
  } else if (command == "brdf-save") {
    // The open form's output materials as a reflectance definition file: the
    // calculation form through its save (which no control calls), any other
    // operation form directly.
    IFeatureEditor* editor = ActiveWindow(mainForm).Document().GetActiveFeatureForm();
    if (auto* calculation = dynamic_cast<TOCalculateBRDFFeatureForm*>(editor)) {
      SetModelSaveDialog([argument](const std::string&, const std::string&, const std::string&, std::string& chosen) {
        chosen = argument;
        SetModelSaveDialog(nullptr);
        return true;
      });
      calculation->BtnSaveClick();
    } else if (auto* form = dynamic_cast<TOFeatureForm*>(editor); form && form->GetOutputModel()) {
      SaveBRDFDefinitionFile(*form->GetOutputModel(), argument);
    } else {
      throw Exception("No operation form with an output is open");
    }
  } else if (command == "answer") {
    // OK, Cancel and Ignore answer the questions that ask with those buttons.
    static const std::pair<const char*, int32_t> answers[] = {
        {"yes", mrYes}, {"no", mrNo}, {"ok", mrOk}, {"cancel", mrCancel}, {"ignore", mrIgnore}};
    const auto* found =
        std::find_if(std::begin(answers), std::end(answers), [&](const auto& a) { return argument == a.first; });
    if (found == std::end(answers)) throw Exception("answer wants yes, no, ok, cancel or ignore");
    ScriptAnswers().Queue(found->second);
  } else if (command == "view-click") {
    ClickView(mainForm, argument);
  } else if (command == "control-rect") {
    WriteControlRect(mainForm, argument);
  } else if (command == "control-state") {
    WriteControlState(mainForm, argument);
  } else if (command == "output-marks") {
    WriteOutputMarks(mainForm, argument);
  } else if (command == "shown") {
    // "CAPTION 1|0": the item's result shown or hidden, as its Visible
    // popup entry does.
    const size_t blank = argument.rfind(' ');
    if (blank == std::string::npos) throw Exception("shown wants a caption and 1 or 0");
    TAssyForm& document = ActiveWindow(mainForm).Document();
    IFeatureInterface* feature = GetItemFeatureInterface(ItemOfText(document, argument.substr(0, blank)));
    if (feature == nullptr) throw Exception("No feature on tree item " + argument.substr(0, blank));
    feature->SetVisible(argument.substr(blank + 1) == "1");
    document.Redraw();
  } else if (command == "color-scale-in-view") {
    // Every shown colour-scale window docks its scale into the active view.
    bool docked = false;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* map = dynamic_cast<TColorMapForm*>(top); map && map->isVisible()) {
        map->ShowInView();
        docked = true;
      }
    if (!docked) throw Exception("No colour-scale window is shown");
  } else if (command == "output-splines") {
    WriteOutputSplines(mainForm, argument);
  } else if (command == "window-2d-rect") {
    // The open standard-alignment form's 2-D window in its view: "LEFT TOP
    // WIDTH HEIGHT" in pixels, top counted downwards.
    auto* form =
        dynamic_cast<TOLastStandardAlignmentFeatureForm*>(ActiveWindow(mainForm).Document().GetActiveFeatureForm());
    if (form == nullptr) throw Exception("No standard alignment form is open");
    const Tni2DWindow& window = form->Window2D();
    WriteCommandScriptFile(argument, std::to_string(window.Left) + " " + std::to_string(window.Top) + " " +
                                         std::to_string(window.Width) + " " + std::to_string(window.Height) + "\n");
  } else if (command == "alignment-points") {
    // "FILE CAPTION": the points a transform item aligned by, where its last
    // rebuild moved them, one "X Y Z" line each.
    const size_t blank = argument.find(' ');
    if (blank == std::string::npos) throw Exception("alignment-points wants a file and a caption");
    TAssyForm& document = ActiveWindow(mainForm).Document();
    const std::string caption = argument.substr(blank + 1);
    auto* form = dynamic_cast<TOTransformFeatureForm*>(GetItemFeatureInterface(ItemOfText(document, caption)));
    if (form == nullptr) throw Exception("No transform on tree item " + caption);
    std::string text;
    char line[96];
    for (const TVector3f& p : form->AlignPoints()) {
      std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", static_cast<double>(p.X), static_cast<double>(p.Y),
                    static_cast<double>(p.Z));
      text += line;
    }
    WriteCommandScriptFile(argument.substr(0, blank), text);
  } else if (command == "save-form-png") {
    if (!OpenForm(mainForm).grab().save(QString::fromStdString(argument), "PNG"))
      throw Exception("Cannot save the open form to " + argument);
  } else {
    return false;
  }
  return true;
}
