// The OpenGL version read from its version string.

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "view/ViewRenderingUnit.h"

namespace {

// A text without a dot gives 0 and 0, but a dot with no number on one side of it throws. The minor
// part is read as a whole number, so 3.10 gives 10 and not 1.
TEST(GLVersion, MajorAndMinorFromTheVersionString) {
  struct TCase {
    const char* Text;
    int32_t Major, Minor;
  };
  const TCase cases[] = {{"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5},
                         {"1.2", 1, 2},
                         {"2.1.2 Vendor 304.137", 2, 1},
                         {"3.10 vendor", 3, 10},
                         {"", 0, 0},
                         {"no version", 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starting from -1 shows that both outputs are written, even when the result is 0.
    int32_t major = -1, minor = -1;
    ParseGLVersion(c.Text, major, minor);
    EXPECT_EQ(major, c.Major);
    EXPECT_EQ(minor, c.Minor);
  }
  int32_t major = 0, minor = 0;
  EXPECT_THROW(ParseGLVersion("x.1", major, minor), EConvertError);
  EXPECT_THROW(ParseGLVersion("4.", major, minor), EConvertError);
}

}  // namespace
