#include "scanner/settings/OrderServerTestUnit.h"

#include <utility>

#include "platform/Exceptions.h"

namespace {

TOrderServerSessionTest& RegisteredTest() {
  static TOrderServerSessionTest test;
  return test;
}

}  // namespace

void RegisterOrderServerSessionTest(TOrderServerSessionTest test) { RegisteredTest() = std::move(test); }

void TestOrderServerSession(const TOrderServerLogin& login) {
  const TOrderServerSessionTest& test = RegisteredTest();
  if (!test) throw Exception("No order transfer is built in: the order server cannot be tested");
  test(login);
}
