/*
 * Creates and configures the small controls that feature windows are assembled from, and loads
 * their pictures. The factories give each control an object name and a parent, which owns it under
 * Qt's rules, so callers keep plain pointers. Both picture loaders end in the same scaling helper
 * or in a cleared label. Helpers that install a layout on the panel they receive need a panel that
 * has none yet.
 */
#include "features/qt/FeatureWindowsQt.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/ProgramFolderFiles.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Larger pictures are scaled down to the label, keeping their shape.
void Show(QLabel* label, const QPixmap& picture) {
  // The minimum size is used because it is fixed from the start, whereas the current size depends
  // on layout. A 400 x 300 picture for a 200 x 100 label is scaled by one third, to 133 x 100; a
  // smaller picture is not enlarged.
  QSize room = label->minimumSize();
  if (picture.width() > room.width() || picture.height() > room.height())
    label->setPixmap(picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    label->setPixmap(picture);
}

}  // namespace

QLabel* NewLabel(QWidget* parent, const char* name, const char* text, const char* keyword) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  // A null keyword leaves the label without one, as for headers.
  if (keyword) SetHelpKeyword(label, QString::fromLatin1(keyword));
  return label;
}

QLabel* NewHeader(QWidget* parent, const char* name, const char* text) {
  QLabel* label = NewLabel(parent, name, text);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setWordWrap(true);
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text, const char* keyword) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  // In a dialog, push buttons are auto-default and would take over Enter when focused. A form that
  // wants a default button sets it explicitly.
  button->setAutoDefault(false);
  SetHelpKeyword(button, QString::fromLatin1(keyword));
  return button;
}

QLabel* NewPicture(QWidget* parent, int width, int height) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(QStringLiteral("ImageHelp"));
  picture->setAlignment(Qt::AlignCenter);
  // This is also the box that Show scales pictures into, so it limits the picture as well as
  // reserving the space.
  picture->setMinimumSize(width, height);
  picture->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(picture);
  return picture;
}

void ShowPicture(QLabel* label, const uint8_t* data, size_t size) {
  QPixmap picture;
  // Null data, zero size and undecodable bytes all end in clearing, so a previous picture does not
  // linger.
  if (data && size > 0 && picture.loadFromData(data, static_cast<uint>(size)))
    Show(label, picture);
  else
    label->clear();
}

bool ShowPictureFile(QLabel* label, const std::string& fileName) {
  QPixmap picture;
  std::string found;
  // An existing path wins over the program folder. An empty name skips both searches and clears
  // the label.
  if (!fileName.empty() && FileExists(fileName))
    found = fileName;
  else if (!fileName.empty())
    found = FindProgramFolderFile(fileName);
  if (found.empty() || !picture.load(QString::fromStdString(found))) {
    label->clear();
    return false;
  }
  Show(label, picture);
  return true;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* text, bool checked, const char* keyword) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  if (keyword) SetHelpKeyword(box, QString::fromLatin1(keyword));
  return box;
}

TvoGroup* NewGroup(QWidget* parent, const char* name, const char* caption, const char* keyword) {
  auto* group = new TvoGroup(parent);
  group->setObjectName(QString::fromLatin1(name));
  group->SetCaption(caption);
  SetHelpKeyword(group, QString::fromLatin1(keyword));
  return group;
}

void FitGroups(std::initializer_list<TvoGroup*> groups, const std::function<void()>& onCollapse) {
  for (TvoGroup* group : groups) {
    // Reads the group's layout, so call this once the controls are in; a group without a layout
    // would be a null dereference.
    group->SetHeight(group->layout()->totalSizeHint().height());
    // Each group keeps its own copy of the callback, since the reference passed in may be gone
    // when a group folds.
    group->OnCollapse = [onCollapse](TObject*) { onCollapse(); };
  }
}

QTimer* NewTimer(QObject* parent, const char* name, int intervalMs, const std::function<void()>& onTimeout) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setInterval(intervalMs);
  // With parent as the context object, Qt drops the connection when parent dies, so the callback
  // cannot run on a destroyed form. The caller has to start the timer.
  QObject::connect(timer, &QTimer::timeout, parent, onTimeout);
  return timer;
}

void AddObjectDisplayBoxes(QWidget* panel, QCheckBox*& nurbs, QCheckBox*& trimmed, QCheckBox*& patchWireframe) {
  auto* column = new QVBoxLayout(panel);
  // The new boxes are handed back through the reference parameters, replacing whatever pointers
  // the caller held.
  nurbs = NewCheckBox(panel, "chboxUseGLNurbsRenderer", "Use OpenGL nurbs renderer", /*checked=*/false);
  trimmed = NewCheckBox(panel, "chboxTrimmedSurfaces", "Show trimmed surfaces", /*checked=*/true);
  patchWireframe = NewCheckBox(panel, "chboxPatchwireframe", "Patch wireframe", /*checked=*/true);
  for (QCheckBox* box : {nurbs, trimmed, patchWireframe}) column->addWidget(box);
  column->addStretch(1);
}

bool TimerFollowsVisibility(QTimer* timer, const QWidget* form) {
  const bool shown = form->isVisible();
  // Starting a timer that already runs would restart its interval, and frequent calls could then
  // keep it from ever firing. It is therefore touched only when its state differs from the form's
  // visibility.
  if (timer->isActive() != shown) {
    if (shown)
      timer->start();
    else
      timer->stop();
  }
  return shown;
}

TRadioGroup* NewRadioGroup(QWidget* parent, const char* name, const char* caption, const QStringList& items) {
  auto* group = new TRadioGroup(parent);
  group->setObjectName(QString::fromLatin1(name));
  group->setTitle(QString::fromUtf8(caption));
  group->SetItems(items);
  // Comes after the items, since the index refers to one of them.
  group->SetItemIndex(0);
  return group;
}

TRadioGroup* AddTransparencyModes(QWidget* panel) {
  auto* column = new QVBoxLayout(panel);
  // Positions run from 0 for Normal to 4 for Wireframe, so reordering the list changes which mode
  // an index means.
  TRadioGroup* modes = NewRadioGroup(panel, "RadioGroupTransparencyMode", "Transparency mode",
                                     {"Normal", "X-Ray", "X-Ray Color", "Points", "Wireframe"});
  column->addWidget(modes);
  column->addStretch(1);
  return modes;
}

TPBSpinEdit* NewSpinEdit(QWidget* parent, const char* name, int min, int max, int value) {
  auto* spin = new TPBSpinEdit(parent);
  spin->setObjectName(QString::fromLatin1(name));
  // The limits go in before the value, so that it meets its own range and not the control's
  // initial one.
  spin->SetMinValue(min);
  spin->SetMaxValue(max);
  spin->SetIncrement(1);
  spin->SetValue(value);
  return spin;
}

QSlider* NewTrackBar(QWidget* parent, const char* name, int min, int max, int tickEvery, int value) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  // A new slider ranges from 0 to 99 and clamps its value. With a range of 0 to 200, setting 150
  // first would leave 99; in this order 150 is kept.
  bar->setRange(min, max);
  bar->setTickInterval(tickEvery);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setValue(value);
  return bar;
}
