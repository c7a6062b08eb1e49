#pragma once
// The settings store that stands in for the system registry: keys with
// "\"-separated paths (SOFTWARE\Quorin\<edition>\...), each holding named
// string and integer values. The per-user store is a text file below
// $XDG_CONFIG_HOME (~/.config when unset); the machine-wide store lives in a
// folder that the installation chooses (WB_MACHINE_CONFIG_DIR, /etc/xdg when
// unset). Key paths and value names compare without regard to letter case.
// Every write goes to the file at once, replacing it safely, so two programs
// see each other's changes on their next read.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

WB_DECLARE_EXCEPTION(ERegistryException, Exception);

enum class TRegistryRoot { rrCurrentUser, rrLocalMachine };

class TRegistry {
 public:
  explicit TRegistry(TRegistryRoot root = TRegistryRoot::rrCurrentUser);

  TRegistryRoot RootKey() const { return root_; }
  // The file behind the root (for messages and tests).
  std::string StoreFileName() const;

  // Opens a key (relative to the root; a leading "\" is ignored). Without
  // CanCreate a missing key is not opened and the answer is false.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key for reading only.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  const std::string& CurrentPath() const { return current_; }

  bool KeyExists(const std::string& key) const;
  bool DeleteKey(const std::string& key);
  bool ValueExists(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  // The value names of the open key, in the order they were first written.
  std::vector<std::string> GetValueNames() const;
  // The names of the open key's direct subkeys, in the order the store
  // holds them, each once.
  std::vector<std::string> GetKeyNames() const;

  // Missing values read as an empty text; an integer value reads as its text.
  std::string ReadString(const std::string& name) const;
  // Missing values and texts that are no integer raise ERegistryException.
  int32_t ReadInteger(const std::string& name) const;
  bool ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

  // Raise ERegistryException when no key is open or the store cannot be written.
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int32_t value);
  void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

 private:
  TRegistryRoot root_;
  std::string current_;
  bool open_ = false;
  bool readOnly_ = false;
};

// A setting of the installation under SOFTWARE\Quorin that the user may
// override: the user's value first, then the machine's; empty when neither
// store has a non-empty one or a store cannot be read.
std::string ReadInstallationSetting(const std::string& name);

// The per-user folder of the program's settings files (the store's own file,
// the settings file, the error log), ending in "/".
std::string UserSettingsFolder();

// The folder of the machine-wide store; empty restores the default.
void SetMachineRegistryFolder(const std::string& folder);
