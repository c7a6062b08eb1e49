#pragma once
// Translating forms through the translation store. A widget whose help
// keyword starts with "!" names its language key: its caption comes from the
// key, its tool tip from the key with "[HINT]" added. The keyword is kept as
// a dynamic property of the widget because Qt widgets have none of their own.

#include <QString>
#include <string>

class QWidget;
class TvoMultiLanguageSupport;

// The help keyword of a widget (empty when none).
void SetHelpKeyword(QWidget* widget, const QString& keyword);
QString HelpKeyword(const QWidget* widget);
// True once the widget was translated: its keyword names a key, not a help topic.
bool HelpKeywordIsContext(const QWidget* widget);

// Widgets that hold texts of their own beyond caption and hint (the
// collapsible group boxes) translate and collect them themselves.
class IvoMultiLanguageWidget {
 public:
  virtual ~IvoMultiLanguageWidget() = default;
  virtual void MultiLanguageSupport(TvoMultiLanguageSupport& support) = 0;
  virtual void ExtractMultiLanguageSupport(TvoMultiLanguageSupport& support, const std::string& filter) = 0;
};

// Translates the children of Control (recursively) and then Control itself.
// True only when every "!" widget found a non-blank caption and hint.
bool TranslateControl(TvoMultiLanguageSupport& support, QWidget* control);

// Registers the current captions and hints of the "!" widgets (keys that
// contain Filter, when given) as English texts; existing keys are replaced
// only with Overwrite.
void CollectControlTexts(TvoMultiLanguageSupport& support, QWidget* control, const std::string& filter, bool overwrite);

// The caption a translation sets on a widget: button and label text, group
// box and window titles, tab text of a tab page; empty for other widgets.
QString ControlCaption(const QWidget* widget);
