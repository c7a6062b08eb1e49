#include "view/qt/voSelectionHandlerForm.h"

#include <QApplication>
#include <vector>

#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "view/qt/voToolbar97.h"

namespace {

// The help keyword that translates a hint: "!Mordana_" and the hint's words
// run together.
QString HintKeyword(const QString& hint) {
  QString words;
  for (const QString& word : hint.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    words += word.left(1).toUpper() + word.mid(1);
  return QStringLiteral("!Mordana_") + words;
}

}  // namespace

TvoSelectionHandlerForm::TvoSelectionHandlerForm(QWidget* parent) : QMainWindow(parent) {
  ToolbarOSelection = new TvoToolbar97(this);
  ToolbarOSelection->setObjectName(QStringLiteral("ToolbarOSelection"));
  ToolbarOSelection->SetCaption("Selection tools");
  SetHelpKeyword(ToolbarOSelection, QStringLiteral("!Mordana_SelectionTools"));
  addToolBar(ToolbarOSelection);

  struct TButtonSpec {
    TvoToolbarButton97** Field;
    const char* Name;
    const char* Hint;
  };
  const TButtonSpec first[] = {
      {&BtnOSelectionClosest, "BtnOSelectionClosest", "Closest selection"},
      {&BtnOSelectionSpline, "BtnOSelectionSpline", "Spline selection"},
      {&BtnOSelectionCircle, "BtnOSelectionCircle", "Circle selection"},
      {&BtnOSelectionSquare, "BtnOSelectionSquare", "Square selection"},
  };
  const TButtonSpec second[] = {
      {&BtnOSelectionInvert, "BtnOSelectionInvert", "Invert selection"},
      {&BtnOSelectionExtend, "BtnOSelectionExtend", "Extend selection"},
      {&BtnOSelectionUndo, "BtnOSelectionUndo", "Undo last selection"},
      {&BtnOSelectionUnselectAll, "BtnOSelectionUnselectAll", "Unselect all"},
      {&BtnOSelectionSelectAll, "BtnOSelectionSelectAll", "Select all"},
      {&BtnOSelectionTupe, "BtnOSelectionTupe", "Tube selection"},
      {&BtnOSelectionPaint, "BtnOSelectionPaint", "Paint selection"},
      {&BtnOSelectionObject, "BtnOSelectionObject", "Object selection"},
      {&BtnOSelectionRim, "BtnOSelectionRim", "Rim selection"},
      {&BtnOSelectionPlane, "BtnOSelectionPlane", "Plane selection"},
      {&BtnOSelectionReduce, "BtnOSelectionReduce", "Reduce selection"},
  };
  auto add = [this](const TButtonSpec& spec) {
    auto* button = new TvoToolbarButton97(ToolbarOSelection);
    button->setObjectName(QString::fromLatin1(spec.Name));
    // The glyphs come with the selection tools that bind the buttons; until
    // then a button shows its hint as its caption.
    button->SetCaption(spec.Hint);
    button->SetHint(spec.Hint);
    SetHelpKeyword(button, HintKeyword(QString::fromLatin1(spec.Hint)));
    ToolbarOSelection->addWidget(button);
    *spec.Field = button;
  };
  for (const TButtonSpec& spec : first) add(spec);
  ToolbarOSelection->addSeparator();
  for (const TButtonSpec& spec : second) add(spec);
  ToolbarOSelection->addSeparator();

  const std::vector<TvoToolbarButton97*> tools = {BtnOSelectionClosest, BtnOSelectionSpline, BtnOSelectionCircle,
                                                  BtnOSelectionSquare,  BtnOSelectionTupe,   BtnOSelectionPaint,
                                                  BtnOSelectionObject,  BtnOSelectionRim,    BtnOSelectionPlane};
  for (TvoToolbarButton97* tool : tools) {
    tool->setCheckable(true);
    // One tool at a time, and none when the down one is clicked again.
    connect(tool, &QAbstractButton::toggled, this, [tool, tools](bool down) {
      if (!down) return;
      for (TvoToolbarButton97* other : tools)
        if (other != tool) other->setChecked(false);
    });
  }
}

TvoSelectionHandlerForm* TvoSelectionHandlerForm::Find(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* form = qobject_cast<TvoSelectionHandlerForm*>(const_cast<QWidget*>(w))) return form;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TvoSelectionHandlerForm*>(w)) return form;
  return nullptr;
}

TvoToolbarButton97* TvoSelectionHandlerForm::ToolButton(const QString& name) const {
  return findChild<TvoToolbarButton97*>(name);
}

void TvoSelectionHandlerForm::ReleaseTools() {
  for (TvoToolbarButton97* tool :
       {BtnOSelectionClosest, BtnOSelectionSpline, BtnOSelectionCircle, BtnOSelectionSquare, BtnOSelectionTupe,
        BtnOSelectionPaint, BtnOSelectionObject, BtnOSelectionRim, BtnOSelectionPlane})
    tool->setChecked(false);
}
