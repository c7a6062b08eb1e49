#pragma once
// What every editor with folding groups must do: folding a group shrinks the
// form by at least MinDrop while the space below the group (the buttons)
// stays, and unfolding gives the form its height back.

#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>

#include "view/qt/voGroupControlUnit.h"

namespace editorfix {

inline void ExpectFormFollowsFold(QWidget& form, TvoGroup& group, int minDrop) {
  const auto below = [&] { return form.height() - group.mapTo(&form, QPoint(0, group.height())).y(); };
  const int open = form.height(), space = below();
  group.SetCollapsed(true);
  EXPECT_LT(form.height(), open - minDrop);
  EXPECT_EQ(below(), space);
  group.SetCollapsed(false);
  EXPECT_EQ(form.height(), open);
}

}  // namespace editorfix
