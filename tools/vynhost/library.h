// The effects library, loaded at run time as an audio engine would load it.
//
// Here and throughout the host, a failure is a std::runtime_error whose text is one line for the user.
#pragma once

#include <vyntech/vyntech.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Library {
 public:
  // Must not outlive the Library that made it.
  using Technology = std::unique_ptr<IVYNDSP, decltype(&VYNTechDestroyProcess)>;

  // The library that was built or installed together with this program.
  static std::filesystem::path defaultPath();

  explicit Library(const std::filesystem::path& path);

  std::vector<std::string> technologyNames() const;
  Technology create(const std::string& name) const;

 private:
  std::unique_ptr<void, int (*)(void*)> m_Handle;
  decltype(&VYNTechEnumProcesses) m_Enumerate = nullptr;
  decltype(&VYNTechCreateProcess) m_Create = nullptr;
  decltype(&VYNTechDestroyProcess) m_Destroy = nullptr;
};
