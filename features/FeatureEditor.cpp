/*
 * Keeps editor factories in one mutex-guarded map keyed by upper-cased class name; registering,
 * querying and creating all use that key and lock.
 */
#include "features/FeatureEditor.h"

#include <map>
#include <mutex>

#include "foundation/util/StringUtils.h"

namespace {

struct TEditorRegistry {
  std::mutex lock;
  std::map<std::string, TFeatureEditorFactory> factories;
};

TEditorRegistry& FeatureEditorRegistry() {
  // Built on the first call, so registrations made during static initialisation find it ready.
  static TEditorRegistry registry;
  return registry;
}

std::string KeyOf(const std::string& className) { return UpperCaseAscii(className); }

}  // namespace

void RegisterFeatureEditorClass(const std::string& className, TFeatureEditorFactory factory) {
  TEditorRegistry& registry = FeatureEditorRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // An empty factory erases the entry, which is how unregistering works; an unknown name is then a
  // no-op.
  if (factory)
    registry.factories[KeyOf(className)] = std::move(factory);
  else
    registry.factories.erase(KeyOf(className));
}

void UnregisterFeatureEditorClass(const std::string& className) { RegisterFeatureEditorClass(className, nullptr); }

bool FeatureEditorClassRegistered(const std::string& className) {
  TEditorRegistry& registry = FeatureEditorRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.factories.count(KeyOf(className)) != 0;
}

std::unique_ptr<IFeatureEditor> CreateFeatureEditor(const std::string& className, TAssemblyForm* document) {
  if (className.empty()) return nullptr;
  // A copy, so the factory runs after the lock is released: the mutex is not recursive, and a
  // factory that used the registry would deadlock.
  TFeatureEditorFactory factory;
  {
    TEditorRegistry& registry = FeatureEditorRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.factories.find(KeyOf(className));
    if (it == registry.factories.end()) return nullptr;
    factory = it->second;
  }
  return factory(document);
}
