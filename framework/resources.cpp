// The named resources: stored window descriptions, kept until the end of
// the run under a name and a type.
#include "framework/resources.h"

#include <gio/gio.h>

#include <map>
#include <utility>

namespace fw {

namespace {

// A function-local static, so the map exists on first use, even when a registration runs during
// static initialization, and is kept until the end of the run; it is keyed by the pair of name and
// type.
std::map<std::pair<std::string, std::string>, std::string>& Resources() {
  static std::map<std::pair<std::string, std::string>, std::string> r;
  return r;
}

}  // namespace

// Appends the pieces in order into one string; registering the same name and type again replaces
// the earlier data.
void RegisterResource(const std::string& name, const std::string& type,
                      std::initializer_list<std::string_view> pieces) {
  std::string data;
  for (auto p : pieces) data.append(p);
  Resources()[{name, type}] = std::move(data);
}

// Copies the bytes found at path into the table and then drops its own reference to them; false
// when the lookup finds nothing.
bool RegisterCompiledResource(const std::string& name, const std::string& type,
                              const std::string& path) {
  GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return false;
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  RegisterResource(name, type, {std::string_view(data, size)});
  g_bytes_unref(bytes);
  return true;
}

// Null when nothing is registered under both name and type.
const std::string* FindResource(const std::string& name, const std::string& type) {
  auto& r = Resources();
  auto it = r.find({name, type});
  return it == r.end() ? nullptr : &it->second;
}

}  // namespace fw
