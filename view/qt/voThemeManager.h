#pragma once
// Background pictures under forms and panels, from the "Themes" folder below
// the program folder. Each picture is read once, on first use, and only when
// its file exists; without it a control is left as it was.

#include <QPixmap>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/ObjectRoot.h"

class QWidget;

enum : int32_t { tkLowerRight = 0, tkGroupPanel = 1, tkWireFrame = 2 };

class TvoThemeManager : public TObject {
 public:
  static constexpr const char* ThemeFolder = "Themes";

  // Places the picture of Kind (0 lower right, 1 group panel, 2 wire frame)
  // behind Control's other children. Then, and only then, a form takes the
  // kind's background colour, and so does a panel, which stops showing its
  // parent's background.
  void ApplyThemeBackground(QWidget* control, int32_t kind);
  // The picture of Kind; null when its file is missing or unreadable.
  const QPixmap* Picture(int32_t kind);

 private:
  std::array<bool, 3> tried_{};
  std::array<std::optional<QPixmap>, 3> pictures_;
};
