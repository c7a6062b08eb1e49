#pragma once
// Facts about the machine the program runs on, gathered once when the
// component is made: the network adapters' hardware addresses, the operating
// system's name, version and installation date, and the processor. Read
// from /sys/class/net, /etc/os-release and /proc/cpuinfo; a fact the system
// does not give stays empty (or 0).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"

// The component's accessor of the machine-wide store: the platform's
// registry class as it stands.
class TibRegistry : public TRegistry {
 public:
  using TRegistry::TRegistry;
};

class TibSysInfoComponentB {
 public:
  // Root is the folder the system files are read below ("" for "/"), so a
  // test can hand in a machine of its own.
  explicit TibSysInfoComponentB(const std::string& root = "");

  // One "xx:xx:xx:xx:xx:xx" per adapter (lower-case hexadecimal, adapters in
  // name order, loopback left out); "??:??:??:??:??:??" for an adapter whose
  // address cannot be read.
  std::vector<std::string> AdapterAddresses;
  std::string ProductName;
  std::string ProductId;
  // Seconds since 1970 at which the system's root folder was made; 0 unknown.
  int32_t InstallDate = 0;
  std::string ProcessorIdentifier;
  std::string ProcessorName;
  int32_t ProcessorMHz = 0;
  // The machine-wide store, owned; the facts above come from the system's
  // own files.
  std::unique_ptr<TibRegistry> Registry;
};
