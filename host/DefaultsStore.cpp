/*
 * Keeps typed settings in an in-memory map and mirrors them to a property-list file. The
 * constructor loads the file into values_; reads and edits then work on the map alone, and
 * synchronize turns the entries into plist nodes and writes the whole dictionary when dirty_ is
 * set. The numeric reads go through doubleForKey, so they all convert from one double. The shared
 * store sits in a function-local unique_ptr that standard fills; closing it destroys the object,
 * and the destructor saves.
 */
#include "host/DefaultsStore.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <vector>

#include "host/Log.h"
#include "host/Bundle.h"
#include "host/PropertyList.h"

namespace host {
namespace {

constexpr char kStandardFileName[] = "defaults.plist";

std::unique_ptr<DefaultsStore>& standardStore() {
  static std::unique_ptr<DefaultsStore> store;
  return store;
}

void closeStandardAtExit() {
  DefaultsStore::closeStandard();
}

// A stored number as a double, or nothing for a string.
std::optional<double> numberOf(const DefaultsStore::Entry& entry) {
  struct Visitor {
    std::optional<double> operator()(bool flag) const { return flag ? 1.0 : 0.0; }
    std::optional<double> operator()(int32_t number) const { return number; }
    std::optional<double> operator()(float number) const { return number; }
    std::optional<double> operator()(double number) const { return number; }
    std::optional<double> operator()(const std::string&) const { return std::nullopt; }
  };
  return std::visit(Visitor{}, entry);
}

// Truncation toward zero that saturates instead of overflowing; NaN reads as 0.
int32_t saturatingInt(double number) {
  // NaN must be caught first, as it fails both comparisons below and casting it is undefined, like
  // casting an out-of-range double. 3e9 gives 2147483647, and -2.9 gives -2.
  if (std::isnan(number)) return 0;
  if (number <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (number >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(number);
}

PlistNode toNode(const DefaultsStore::Entry& entry) {
  struct Visitor {
    PlistNode operator()(bool flag) const { return PlistNode::makeBoolean(flag); }
    PlistNode operator()(int32_t number) const { return PlistNode::makeInteger(number); }
    PlistNode operator()(float number) const { return PlistNode::makeReal(number); }
    PlistNode operator()(double number) const { return PlistNode::makeReal(number); }
    PlistNode operator()(const std::string& text) const { return PlistNode::makeString(text); }
  };
  return std::visit(Visitor{}, entry);
}

std::optional<DefaultsStore::Entry> fromNode(const PlistNode& node) {
  switch (node.kind) {
    case PlistNode::Kind::Boolean:
      return DefaultsStore::Entry(node.boolean);
    case PlistNode::Kind::Integer:
      // Keeps the low 32 bits, so a stored 4294967295 reads as -1.
      return DefaultsStore::Entry(static_cast<int32_t>(static_cast<uint32_t>(node.integer)));
    case PlistNode::Kind::Real:
      // A float is saved as a real too, so after a reload its entry holds a double.
      return DefaultsStore::Entry(node.real);
    case PlistNode::Kind::String:
      return DefaultsStore::Entry(node.string);
    default:
      // Kinds with no matching Entry type give nothing, and load leaves their keys out of the map.
      return std::nullopt;
  }
}

}  // namespace

DefaultsStore::DefaultsStore(std::string path) : path_(std::move(path)) {
  load();
}

DefaultsStore::~DefaultsStore() {
  synchronize();
}

DefaultsStore& DefaultsStore::standard() {
  // This call must come before std::atexit: it constructs the static pointer first, and exit work
  // runs in reverse order, so the hook saves and closes the store while the pointer is still
  // alive. The hook is registered once, even if the store is closed and opened again.
  std::unique_ptr<DefaultsStore>& store = standardStore();
  if (!store) {
    static bool exitHookInstalled = false;
    if (!exitHookInstalled) {
      exitHookInstalled = true;
      std::atexit(closeStandardAtExit);
    }
    store = std::make_unique<DefaultsStore>(preferencesPath() + "/" + kStandardFileName);
  }
  return *store;
}

DefaultsStore* DefaultsStore::openedStandard() {
  return standardStore().get();
}

void DefaultsStore::closeStandard() {
  // Destroying the store runs its destructor, which synchronizes. References and pointers obtained
  // earlier from standard or openedStandard dangle afterwards.
  standardStore().reset();
}

void DefaultsStore::load() {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path_, error);
  if (!std::filesystem::exists(status)) return;  // nothing saved yet
  if (!std::filesystem::is_regular_file(status)) {
    host::log("user defaults: %s is not a file; nothing can be saved there", path_.c_str());
    return;
  }
  std::ifstream in(path_, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::optional<PlistNode> root;
  // An empty file leaves root unset, so it is moved aside like one that does not parse or whose
  // root is not a dictionary.
  if (!bytes.empty()) root = parsePropertyList(bytes.data(), bytes.size());
  if (!root || root->kind != PlistNode::Kind::Dictionary) {
    // Kept aside rather than overwritten by the next save, so nothing is lost for good.
    std::string aside = path_ + ".corrupt";
    host::log("user defaults: %s is unreadable; moved to %s", path_.c_str(), aside.c_str());
    if (std::rename(path_.c_str(), aside.c_str()) != 0) {
      host::log("user defaults: cannot move %s: %s", path_.c_str(), std::strerror(errno));
    }
    return;
  }
  for (const auto& [key, node] : root->dictionary) {
    // Written straight into the map rather than through set, so loading leaves dirty_ false and an
    // unchanged store is not written back.
    if (std::optional<Entry> entry = fromNode(node)) values_[key] = std::move(*entry);
  }
}

void DefaultsStore::set(const std::string& key, Entry value) {
  auto found = values_.find(key);
  // Variants are equal only when both type and value match: storing int 1 over true counts as a
  // change, while storing true again leaves dirty_ alone and causes no write.
  if (found != values_.end() && found->second == value) return;
  values_[key] = std::move(value);
  dirty_ = true;
}

void DefaultsStore::remove(const std::string& key) {
  if (values_.erase(key) > 0) dirty_ = true;
}

bool DefaultsStore::contains(const std::string& key) const {
  return values_.count(key) > 0;
}

std::optional<bool> DefaultsStore::boolForKey(const std::string& key) const {
  std::optional<double> number = doubleForKey(key);
  if (!number) return std::nullopt;
  // Any nonzero number is true, 0.5 and NaN included.
  return *number != 0.0;
}

std::optional<int32_t> DefaultsStore::intForKey(const std::string& key) const {
  std::optional<double> number = doubleForKey(key);
  if (!number) return std::nullopt;
  // Every int32_t is exact as a double, so a stored integer comes back unchanged.
  return saturatingInt(*number);
}

std::optional<float> DefaultsStore::floatForKey(const std::string& key) const {
  std::optional<double> number = doubleForKey(key);
  if (!number) return std::nullopt;
  // Outside float's range the conversion is undefined; such values read as infinities.
  if (std::fabs(*number) > double(std::numeric_limits<float>::max()) && std::isfinite(*number)) {
    // For example, 1e300 reads as infinity and -1e300 as minus infinity.
    return std::copysign(std::numeric_limits<float>::infinity(), float(std::signbit(*number) ? -1 : 1));
  }
  return static_cast<float>(*number);
}

std::optional<double> DefaultsStore::doubleForKey(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return numberOf(found->second);
}

std::optional<std::string> DefaultsStore::stringForKey(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end() || !std::holds_alternative<std::string>(found->second)) return std::nullopt;
  return std::get<std::string>(found->second);
}

bool DefaultsStore::synchronize() {
  if (!dirty_) return true;
  PlistNode root = PlistNode::makeDictionary();
  for (const auto& [key, value] : values_) root.dictionary.emplace_back(key, toNode(value));
  std::error_code error;
  std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  // The error is not examined here: if the folder cannot be made, the write below fails and
  // reports it.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (!writePropertyListFile(root, path_)) {
    host::log("user defaults: cannot save %s", path_.c_str());
    // dirty_ stays set after a failed write, so the next synchronize tries again with the values
    // then in the map.
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace host
