/*
 * Opens the shared library, looks up its three entry points once, and uses them to list and make
 * technologies. A technology carries the library's own destroy function as its deleter, so the
 * library must still be loaded when it goes.
 */
#include "library.h"

#include <dlfcn.h>

#include <stdexcept>

#include "nearest_names.h"
#include "wording.h"

namespace fs = std::filesystem;

namespace {

// For use straight after a failed dl call, since dlerror forgets its message once read.
std::runtime_error loadFailure() {
  return std::runtime_error(std::string("cannot load the library: ") + dlerror());
}

template <typename Function>
void findExport(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function) throw loadFailure();
}

}  // namespace

fs::path Library::defaultPath() {
  // The link names the running program, so the result does not depend on the working directory.
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path installed = folder / VYN_INSTALLED_LIBRARY;
  return fs::exists(installed) ? installed : folder / VYN_BUILT_LIBRARY;
}

// The path is made absolute because dlopen looks for a bare file name in the system's folders.
Library::Library(const fs::path& path) : m_Handle(dlopen(fs::absolute(path).c_str(), RTLD_NOW), dlclose) {
  if (!m_Handle) throw loadFailure();
  // If a lookup throws, m_Handle is already constructed and closes the library again.
  findExport(m_Handle.get(), "VYNTechEnumProcesses", m_Enumerate);
  findExport(m_Handle.get(), "VYNTechCreateProcess", m_Create);
  findExport(m_Handle.get(), "VYNTechDestroyProcess", m_Destroy);
}

std::vector<std::string> Library::technologyNames() const {
  using Names = std::vector<std::string>;
  Names names;
  // A lambda without captures converts to a plain function pointer, so the list travels through
  // the void pointer.
  m_Enumerate([](const char* name, void* list) { static_cast<Names*>(list)->emplace_back(name); }, &names);
  return names;
}

Library::Technology Library::create(const std::string& name) const {
  IVYNDSP* technology = nullptr;
  if (m_Create(name.c_str(), &technology)) return {technology, m_Destroy};
  const std::vector<std::string> names = technologyNames();
  const std::string guess = didYouMean(name, names);
  throw std::runtime_error("unknown technology '" + name + "': " + (guess.empty() ? "the" : guess + " The") +
                           " technologies are " + quotedList(names));
}
