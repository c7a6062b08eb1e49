/*
 * Copies controller settings between the registry's local-machine branch and the fields of two
 * setup classes. The general scale factors sit directly under one key, and each system has a
 * subkey with its own name. Integers go through an open TRegistry, floats through helpers that
 * take the key path themselves. A read stops at its first failing value, so the fields after it
 * keep what they held.
 */
#include "production/voDMCSetupUnit.h"

#include <exception>

#include "geometry/puMiscUtilUnit.h"
#include "platform/Registry.h"

namespace {

constexpr const char* kDMCGeneralKey = "SOFTWARE\\Quorin\\DMC";

std::string DMCSystemKey(const std::string& System) { return std::string(kDMCGeneralKey) + "\\" + System; }

// Value is assigned only after a successful read, so an absent value, or one for which ReadInteger
// throws ERegistryException, leaves the field as it was and just returns false.
bool ReadDMCInteger(const TRegistry& Reg, const char* Name, int32_t& Value) {
  if (!Reg.ValueExists(Name)) return false;
  try {
    Value = Reg.ReadInteger(Name);
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

// The float read leaves Value at -1 on a failure; the field keeps its value.
bool ReadDMCFloat(const std::string& Key, const char* Name, float& Value) {
  float v = 0;
  if (!ReadMachineRegistryFloat(v, Key, Name)) return false;
  Value = v;
  return true;
}

}  // namespace

bool TvoDMCGeneralSetup::Read() {
  try {
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    if (!reg.OpenKeyReadOnly(kDMCGeneralKey)) return false;
    return ReadDMCInteger(reg, "TicksPrRotation", TicksPrRotation) && ReadDMCInteger(reg, "TicksPrMmX", TicksPrMmX) &&
           ReadDMCInteger(reg, "TicksPrMmY", TicksPrMmY) && ReadDMCInteger(reg, "HardwareVersion", HardwareVersion);
  } catch (const std::exception&) {
    return false;
  }
}

bool TvoDMCSetup::Read(const std::string& System) {
  // An empty name would make a path that ends in a backslash, with no system after it.
  if (System.empty()) return false;
  try {
    const std::string key = DMCSystemKey(System);
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    if (!reg.OpenKeyReadOnly(key)) return false;
    return ReadDMCInteger(reg, "ZAlign", ZAlign) && ReadDMCInteger(reg, "Xvalue", Xvalue) &&
           ReadDMCInteger(reg, "Yvalue", Yvalue) && ReadDMCFloat(key, "ZOffset", ZOffset) &&
           ReadDMCFloat(key, "XOffset", XOffset) && ReadDMCFloat(key, "YOffset", YOffset);
  } catch (const std::exception&) {
    return false;
  }
}

void TvoDMCSetup::Write(const std::string& System) {
  if (System.empty()) return;
  try {
    const std::string key = DMCSystemKey(System);
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    if (!reg.OpenKey(key, true)) return;
    reg.WriteInteger("ZAlign", ZAlign);
    reg.WriteInteger("Xvalue", Xvalue);
    reg.WriteInteger("Yvalue", Yvalue);
    reg.CloseKey();
    WriteMachineRegistryFloat(key, "ZOffset", ZOffset);
    WriteMachineRegistryFloat(key, "XOffset", XOffset);
    WriteMachineRegistryFloat(key, "YOffset", YOffset);
  } catch (const std::exception&) {
  }
}
