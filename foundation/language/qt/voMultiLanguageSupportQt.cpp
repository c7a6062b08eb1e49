/*
 * Walks a widget tree and either sets captions and tool tips from the translation store or
 * collects them into it. Both walks go through the children before the control itself, and hand a
 * child that implements IvoMultiLanguageWidget the store, so that it can deal with its own texts.
 * The keyword kept as a widget property decides whether a widget takes part. Reading and writing a
 * caption must test the widget classes in the same order.
 */
#include "foundation/language/qt/voMultiLanguageSupportQt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "foundation/language/voMultiLanguageSupportUnit.h"

namespace {

const char* const kKeywordProperty = "HelpKeyword";
const char* const kContextProperty = "HelpKeywordIsContext";
const char* const kHintSuffix = "[HINT]";

bool IsBlank(const std::string& s) { return QString::fromStdString(s).trimmed().isEmpty(); }

// A page of a tab widget sits in the tab widget's stacked widget.
QTabWidget* TabOwner(const QWidget* page, int& index) {
  // Two steps up from the page: the stack, then the tab widget. Any other parentage gives null and
  // index -1.
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  index = tabs ? tabs->indexOf(const_cast<QWidget*>(page)) : -1;
  return index >= 0 ? tabs : nullptr;
}

// A tool button with a default action shows the action's text and tip, so callers read and write
// those on the action. Other widgets showing the same action change along with it.
QAction* DefaultAction(const QWidget* widget) {
  auto* tool = qobject_cast<const QToolButton*>(widget);
  return tool ? tool->defaultAction() : nullptr;
}

// The first class in this order decides how the caption is reached.
bool HasCaption(const QWidget* w) {
  int index;
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QGroupBox*>(w) ||
         qobject_cast<const QLabel*>(w) || w->isWindow() || qobject_cast<const QToolBar*>(w) ||
         qobject_cast<const QDockWidget*>(w) || TabOwner(w, index);
}

void SetCaption(QWidget* w, const QString& text) {
  // Mirrors the order in ControlCaption; if they differed, a collected text would later be written
  // somewhere else. A group box used directly as a tab page gets its own title here, and the tab
  // text stays.
  int index;
  if (QAction* action = DefaultAction(w))
    action->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(w))
    group->setTitle(text);
  else if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(text);
  else if (QTabWidget* tabs = TabOwner(w, index))
    tabs->setTabText(index, text);
  else if (w->isWindow() || qobject_cast<QToolBar*>(w) || qobject_cast<QDockWidget*>(w))
    w->setWindowTitle(text);
}

QString Hint(const QWidget* w) {
  if (QAction* action = DefaultAction(w)) return action->toolTip();
  return w->toolTip();
}

void SetHint(QWidget* w, const QString& text) {
  if (QAction* action = DefaultAction(w))
    action->setToolTip(text);
  else
    w->setToolTip(text);
}

bool TakesFont(const QWidget* w) {
  // Wider than HasCaption: lists and entry fields get the new face although their contents are not
  // translated.
  return HasCaption(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w);
}

// Qt fonts carry no character set; only the face is replaced.
void ReplaceFont(const TvoMultiLanguageSupport& support, QWidget* w) {
  if (!TakesFont(w)) return;
  QFont font = w->font();
  // Only this face is replaced, so a font chosen on purpose for a widget stays.
  if (font.family() == QStringLiteral("MS Sans Serif")) {
    font.setFamily(QString::fromStdString(support.FontName));
    w->setFont(font);
  }
}

// One level only, because the callers recurse; a full search would visit deeper widgets
// repeatedly.
QList<QWidget*> ChildWidgets(QWidget* control) { return control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); }

bool TranslateOne(TvoMultiLanguageSupport& support, QWidget* w) {
  QString keyword = HelpKeyword(w);
  // A widget without a key counts as success and keeps its font.
  if (!keyword.startsWith('!')) return true;
  w->setProperty(kContextProperty, true);
  bool ok = true;
  std::string key = keyword.mid(1).toStdString();
  if (!key.empty()) {
    // "!Open" looks up "Open[HINT]" and "Open". The empty default lets a missing text be noticed
    // below.
    std::string hint = support.Translate(key + kHintSuffix, "");
    std::string caption = support.Translate(key, "");
    // One blank text is enough to report failure, but the other is still applied. An empty text
    // leaves what the widget already shows.
    if (IsBlank(hint) || IsBlank(caption)) ok = false;
    if (!hint.empty()) SetHint(w, QString::fromStdString(hint));
    if (!caption.empty() && HasCaption(w)) SetCaption(w, QString::fromStdString(caption));
  }
  ReplaceFont(support, w);
  return ok;
}

void CollectOne(TvoMultiLanguageSupport& support, QWidget* w, const std::string& filter, bool overwrite) {
  QString keyword = HelpKeyword(w);
  if (!keyword.startsWith('!') || keyword.size() < 2) return;
  std::string key = keyword.mid(1).toStdString();
  // The filter is matched against the keyword including its "!". It has done its work here, so
  // RegisterText gets an empty one.
  if (!filter.empty() && keyword.toStdString().find(filter) == std::string::npos) return;
  auto collect = [&](const std::string& k, const std::string& text) {
    if (!support.FindKey(k)) {
      // A blank text never creates a key, but with overwrite it does replace the text of an
      // existing one.
      if (!IsBlank(text)) support.RegisterText(k, text, "", /*overwrite=*/false);
    } else if (overwrite) {
      support.RegisterText(k, text, "", /*overwrite=*/true);
    }
  };
  collect(key + kHintSuffix, Hint(w).toStdString());
  collect(key, ControlCaption(w).toStdString());
}

}  // namespace

void SetHelpKeyword(QWidget* widget, const QString& keyword) {
  widget->setProperty(kKeywordProperty, keyword);
  // A new keyword counts as a help topic until TranslateOne meets it with a "!" in front.
  widget->setProperty(kContextProperty, false);
}

QString HelpKeyword(const QWidget* widget) { return widget->property(kKeywordProperty).toString(); }

bool HelpKeywordIsContext(const QWidget* widget) { return widget->property(kContextProperty).toBool(); }

QString ControlCaption(const QWidget* w) {
  int index;
  if (QAction* action = DefaultAction(w)) return action->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (QTabWidget* tabs = TabOwner(w, index)) return tabs->tabText(index);
  if (w->isWindow() || qobject_cast<const QToolBar*>(w) || qobject_cast<const QDockWidget*>(w)) return w->windowTitle();
  return QString();
}

bool TranslateControl(TvoMultiLanguageSupport& support, QWidget* control) {
  if (!control) return true;
  bool ok = true;
  for (QWidget* child : ChildWidgets(control)) {
    // The call stands before ok, so that one failed child does not stop the translation of the
    // rest.
    ok = TranslateControl(support, child) && ok;
    // Asked only of children, after their own subtree is done; the control the walk starts from is
    // not asked.
    if (auto* own = dynamic_cast<IvoMultiLanguageWidget*>(child)) own->MultiLanguageSupport(support);
  }
  return TranslateOne(support, control) && ok;
}

void CollectControlTexts(TvoMultiLanguageSupport& support, QWidget* control, const std::string& filter,
                         bool overwrite) {
  if (!control) return;
  for (QWidget* child : ChildWidgets(control)) {
    CollectControlTexts(support, child, filter, overwrite);
    if (auto* own = dynamic_cast<IvoMultiLanguageWidget*>(child)) own->ExtractMultiLanguageSupport(support, filter);
  }
  CollectOne(support, control, filter, overwrite);
}
