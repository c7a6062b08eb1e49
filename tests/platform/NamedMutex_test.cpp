/*
 * Checks that a mutex name has one holder at a time across processes and is free again once the
 * holding object is destroyed, with XDG_RUNTIME_DIR pointed at a temporary folder meanwhile.
 */
#include "platform/NamedMutex.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"

TEST(NamedMutex, SecondHolderIsRefusedUntilTheFirstGoes) {
  TTempDir dir;
  const char* previous = std::getenv("XDG_RUNTIME_DIR");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = previous ? previous : "";
  ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  EXPECT_NE(TNamedMutex::FileName("Quorin Pelvara").find("mutex-Quorin Pelvara.lock"), std::string::npos);
  // Slashes become underscores, so a name cannot lead into another folder.
  EXPECT_NE(TNamedMutex::FileName("../x/y").find("mutex-.._x_y.lock"), std::string::npos);
  {
    TNamedMutex first;
    ASSERT_TRUE(first.Create("Quorin Pelvara"));
    EXPECT_TRUE(first.Owned());
    // Another program: a child process asks for the same name.
    pid_t child = ::fork();
    if (child == 0) {
      TNamedMutex second;
      bool created = second.Create("Quorin Pelvara");
      TNamedMutex other;
      // A different name must succeed in the child, which shows that the refusal above comes from
      // the name and not from a general failure to create.
      bool otherCreated = other.Create("Quorin Other");
      ::_exit(!created && otherCreated ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TNamedMutex again;
  EXPECT_TRUE(again.Create("Quorin Pelvara"));
  EXPECT_TRUE(again.Owned());
  if (previous)
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}
