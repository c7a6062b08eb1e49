// The scan settings' order-server test without the order transfer: an error
// that says so, and a registered session test gets the login as given.

#include <gtest/gtest.h>

#include <string>

#include "platform/Exceptions.h"
#include "scanner/settings/OrderServerTestUnit.h"

namespace {

TEST(OrderServerTest, WithoutTheOrderTransferTheTestFailsSayingSo) {
  RegisterOrderServerSessionTest({});
  const TOrderServerLogin login{"ftp.example", "lab", "Secret-1", "orders"};
  try {
    TestOrderServerSession(login);
    ADD_FAILURE() << "tested without the order transfer";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "No order transfer is built in: the order server cannot be tested");
  }
  TOrderServerLogin seen;
  RegisterOrderServerSessionTest([&seen](const TOrderServerLogin& l) { seen = l; });
  TestOrderServerSession(login);
  EXPECT_EQ(seen.Host + "|" + seen.UserName + "|" + seen.Password + "|" + seen.RemoteFolder,
            "ftp.example|lab|Secret-1|orders");
  RegisterOrderServerSessionTest({});
}

}  // namespace
