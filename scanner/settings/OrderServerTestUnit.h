#pragma once
// The scan settings' test of the order server: the session that an order
// upload opens (connect, log in, open the order folder, making it when it is
// missing), without the upload. The order transfer belongs to the scanning
// workflow, which registers its session here at start; without it the test
// fails with an error that says so.

#include <functional>
#include <string>

struct TOrderServerLogin {
  std::string Host;
  std::string UserName;
  std::string Password;
  std::string RemoteFolder;
};

using TOrderServerSessionTest = std::function<void(const TOrderServerLogin& login)>;

// Replaces the registered test; an empty one unregisters it.
void RegisterOrderServerSessionTest(TOrderServerSessionTest test);
// Opens and closes the session; raises the text of the step that failed.
void TestOrderServerSession(const TOrderServerLogin& login);
