/*
 * Keeps Qt widgets in step with a toolbar model. TSkinToolbarQt installs callbacks on the model,
 * builds a widget for a button entry and a separator action for an entry without a button, and
 * refreshes them when the model reports a change. Clicks go the other way, into the model button's
 * Click, after which the widget reads its down state back. Whichever side goes first cuts the
 * link: the model's OnDestroy clears the pointers held by the widgets, and the window's destructor
 * clears the model's callbacks.
 */
#include "skins/qt/SkinToolbarQt.h"

#include <QAction>
#include <QFile>
#include <QPainter>
#include <QPixmap>

#include "skins/SkinToolbarUnit.h"

namespace {

// The button's own picture file wins; the toolbar's ImageFile is asked only when that is empty and
// the index is not negative. With no file, or one that fails to load, the pixmap stays null.
QPixmap Glyph(const TSkinButton& model) {
  std::string file = model.GetPictureFile();
  if (file.empty() && model.Toolbar().ImageFile && model.GetImageIndex() >= 0)
    file = model.Toolbar().ImageFile(model.GetImageIndex());
  QPixmap glyph;
  if (!file.empty()) glyph.load(QString::fromStdString(file));
  return glyph;
}

// A caption goes above the glyph: both are drawn into one picture of the
// button's size.
QPixmap CaptionAboveGlyph(const QString& caption, const QPixmap& glyph, QSize size, const QFont& font) {
  QPixmap picture(size);
  // A new pixmap has undefined contents, so it is cleared before anything is drawn.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setFont(font);
  const int textHeight = painter.fontMetrics().height();
  painter.drawText(QRect(0, 0, size.width(), textHeight), Qt::AlignCenter, caption);
  if (!glyph.isNull()) {
    // The glyph gets what the text leaves: with 32 x 32 and a text height of 12, a square glyph
    // becomes 20 x 20 and is drawn at x 6, y 12.
    const QPixmap scaled =
        glyph.scaled(QSize(size.width(), size.height() - textHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap((size.width() - scaled.width()) / 2, textHeight, scaled);
  }
  return picture;
}

}  // namespace

TProcessToolBarButton97::TProcessToolBarButton97(TSkinButton& model, QWidget* parent)
    : TvoToolbarButton97(parent), FModel(&model) {
  setObjectName(QString::fromStdString(model.Name()));
  SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
  connect(this, &QToolButton::clicked, this, [this] {
    // Click may end with the model destroyed, which calls Forget on this button; hence the second
    // test of FModel below.
    if (FModel) FModel->Click();
    // The model decides whether it is down.
    if (FModel) setChecked(FModel->GetDown());
  });
  Refresh();
}

void TProcessToolBarButton97::Refresh() {
  if (!FModel) return;
  const TSkinButton& m = *FModel;
  SetHint(m.GetHint());
  const QSize size(m.GetWidth(), m.GetHeight());
  setFixedSize(size);
  const QPixmap glyph = Glyph(m);
  // Two pixels of frame on every side.
  const QSize inner(std::max(1, size.width() - 4), std::max(1, size.height() - 4));
  if (m.GetCaption().empty()) {
    setIcon(QIcon(glyph));
    setText(QString());
  } else {
    setIcon(QIcon(CaptionAboveGlyph(QString::fromStdString(m.GetCaption()), glyph, inner, font())));
    setText(QString::fromStdString(m.GetCaption()));
  }
  setIconSize(inner);
  setEnabled(m.GetEnabled());
  // Qt ignores setChecked on a button that is not checkable, so this comes first, and a button
  // that is down counts as checkable even without a group.
  setCheckable(m.GetGroupIndex() > 0 || m.GetDown());
  setChecked(m.GetDown());
  // The colour holds red in its low byte while the style sheet wants red first, so the outer bytes
  // change places: 0x0000FF gives ff0000, and 0xFF0000 gives ff, padded to 0000ff. The standard
  // face colour clears the style sheet.
  setStyleSheet(
      m.GetColour() == kSkinButtonFace
          ? QString()
          : QStringLiteral("QToolButton { background-color: #%1; }")
                .arg(QString::number(
                         (m.GetColour() & 0xFF) << 16 | (m.GetColour() & 0xFF00) | ((m.GetColour() >> 16) & 0xFF), 16)
                         .rightJustified(6, QLatin1Char('0'))));
  setToolTip(QString::fromStdString(m.GetHint()));
}

TSkinToolbarQt::TSkinToolbarQt(TSkinToolbar& model, QWidget* parent) : TvoToolbar97(parent), FModel(&model) {
  setObjectName(QString::fromStdString(model.Name()));
  setMovable(false);
  // A toolbar hands its icon size to its buttons; the skins' buttons draw
  // their glyphs at their own size, which this one never cuts down.
  setIconSize(QSize(64, 64));
  model.OnChange = [this](TSkinToolbarChange change, TSkinButton* button) { Changed(change, button); };
  model.OnDestroy = [this] {
    FModel = nullptr;
    for (TProcessToolBarButton97* b : findChildren<TProcessToolBarButton97*>()) b->Forget();
    // Deletion waits for the event loop, because this callback can run inside a click on one of
    // the toolbar's own buttons.
    deleteLater();
  };
  Rebuild();
}

TSkinToolbarQt::~TSkinToolbarQt() {
  if (FModel) {
    FModel->OnChange = nullptr;
    FModel->OnDestroy = nullptr;
  }
}

TProcessToolBarButton97* TSkinToolbarQt::ButtonOf(const TSkinButton* button) const {
  for (TProcessToolBarButton97* b : findChildren<TProcessToolBarButton97*>())
    if (b->Model() == button) return b;
  return nullptr;
}

// Adds only what is new: with three entries shown and five in the model, entries 3 and 4 are
// built. A count below FShownEntries means the model was cleared, and everything is built afresh.
void TSkinToolbarQt::Rebuild() {
  if (!FModel) return;
  SetCaption(FModel->GetCaption());
  setWindowTitle(QString::fromStdString(FModel->GetCaption()));
  // A model gains entries at its end, or loses them all.
  const std::vector<TSkinToolbarEntry>& entries = FModel->Entries();
  if (entries.size() < FShownEntries) {
    for (TProcessToolBarButton97* b : findChildren<TProcessToolBarButton97*>()) delete b;
    clear();
    FSeparators.clear();
    FShownEntries = 0;
  }
  for (; FShownEntries < entries.size(); ++FShownEntries) {
    const TSkinToolbarEntry& entry = entries[FShownEntries];
    if (!entry.Button) {
      FSeparators.push_back(addSeparator());
      continue;
    }
    // The null keeps FSeparators aligned with the entries, which the visibility loop below indexes
    // together.
    FSeparators.push_back(nullptr);
    auto* button = new TProcessToolBarButton97(*entry.Button, this);
    QAction* action = addWidget(button);
    action->setEnabled(entry.Button->GetEnabled());
    // In a QToolBar the visibility of an added widget is governed by its action, not by the widget
    // itself.
    action->setVisible(entry.Button->GetVisible());
  }
  for (size_t i = 0; i < FSeparators.size() && i < entries.size(); ++i)
    if (FSeparators[i]) FSeparators[i]->setVisible(entries[i].SeparatorVisible);
  setVisible(FModel->GetVisible());
}

void TSkinToolbarQt::RefreshButton(TProcessToolBarButton97* button) {
  if (!button || !button->Model()) return;
  button->Refresh();
  // A widget's action hands its own enabled state to the widget whenever
  // the action changes (shown or hidden, among others): it must hold the
  // model's state too, or a disabled button comes back enabled.
  for (QAction* action : actions())
    if (widgetForAction(action) == button) {
      action->setEnabled(button->Model()->GetEnabled());
      action->setVisible(button->Model()->GetVisible());
    }
}

void TSkinToolbarQt::Changed(TSkinToolbarChange change, TSkinButton* button) {
  switch (change) {
    case TSkinToolbarChange::Button:
      RefreshButton(ButtonOf(button));
      break;
    case TSkinToolbarChange::Toolbar:
      if (FModel) {
        SetCaption(FModel->GetCaption());
        setWindowTitle(QString::fromStdString(FModel->GetCaption()));
        setVisible(FModel->GetVisible());
      }
      break;
    case TSkinToolbarChange::Entries:
      Rebuild();
      break;
  }
}
