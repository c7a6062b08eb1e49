/*
 * Replaces the process-wide scanner-name resolver for one test and puts it back afterwards. A test
 * can write a scanner list into the temporary folder, insert the form and check in looked which
 * names were resolved.
 */
#pragma once
// The fixture of the scan-settings form's tests: a document with its own
// program and configuration folders and a scanner-name resolver that
// answers the loopback address for every name that starts with "lab-".

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "scanner/qt/PSkinScanPrefFeatureFormUnit.h"
#include "scanner/qt/ScanFormTestSupport.h"
#include "scanner/settings/ScannerAddressUnit.h"

namespace scanformtest {

class ScanSettingsForm : public scanformtest::TScanFormFixture {
 protected:
  void SetUp() override {
    TScanFormFixture::SetUp();
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    // The lambda captures this, so TearDown must put the previous resolver back before the fixture
    // is destroyed.
    previousResolver = SetScannerAddressResolver([this](const std::string& host, std::string& address) {
      looked.push_back(host);
      // Matches at the start only: "lab-1" resolves, "my-lab-1" is refused, though already
      // recorded.
      if (host.rfind("lab-", 0) != 0) return false;
      address = "127.0.0.1";
      return true;
    });
  }
  void TearDown() override {
    SetScannerAddressResolver(previousResolver);
    ::unsetenv("XDG_CONFIG_HOME");
    TScanFormFixture::TearDown();
  }
  std::string ListFile() const { return dir.File("PelvaraPrefScannerList.xml"); }
  // Overwrites any earlier list. Names go in unescaped, so they must hold no XML markup.
  void WriteList(const std::vector<std::string>& names, const std::string& current) {
    std::string text =
        "<PelvaraPrefScannerList><Scanners><DefaultScannerName>" + current + "</DefaultScannerName><ScannerList>";
    for (const std::string& n : names) text += "<Scanner><ScannerName>" + n + "</ScannerName></Scanner>";
    std::ofstream(ListFile()) << text << "</ScannerList></Scanners></PelvaraPrefScannerList>";
  }
  TPSkinScanPrefFeatureForm* AddSettingsForm() {
    // Null if the inserted feature is of another type.
    return dynamic_cast<TPSkinScanPrefFeatureForm*>(doc.InsertScanPreferencesFeature(nullptr));
  }
  // The qualified name keeps this from calling itself.
  bool RunUntil(const std::function<bool()>& done, int ms) { return scanformtest::RunUntil(done, ms); }

  TScannerAddressResolver previousResolver;
  std::vector<std::string> looked;
};

}  // namespace scanformtest
