// A host that loads the library at run time, and lets go of it between uses. This program does not link it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "measure.h"
#include "model_builders.h"
#include "technology.h"

namespace {

// Loads the library, plays an impulse through a room from the file, and unloads the library.
void PlayOnce(const std::string& modelFile, Signal& leftEar) {
  const std::unique_ptr<void, int (*)(void*)> library(dlopen(VYNTECH_LIBRARY, RTLD_NOW), dlclose);
  ASSERT_TRUE(library) << dlerror();
  const auto create =
      reinterpret_cast<decltype(&VYNTechCreateProcess)>(dlsym(library.get(), "VYNTechCreateProcess"));
  const auto destroy =
      reinterpret_cast<decltype(&VYNTechDestroyProcess)>(dlsym(library.get(), "VYNTechDestroyProcess"));

  IVYNDSP* object = nullptr;
  ASSERT_TRUE(create("ZOR NEB", &object));
  const std::unique_ptr<IVYNDSP, decltype(destroy)> neb(object, destroy);
  ASSERT_TRUE(neb->Init(2, 48000));
  ASSERT_TRUE(neb->SetParameterString("NEB-ZORCS File", modelFile.c_str()));
  ASSERT_TRUE(neb->SetParameter("NEB-Room Model Id", 0));
  leftEar = Render(*neb, {Impulse(1024, 0, 0.5f), Signal(1024)}).left;
}

TEST(Library, PlaysFromAModelFileAgainAfterBeingUnloaded) {
  constexpr uint32_t kLeftAndRight = 0x6;
  TestModel room = MakeRoom(1, kLeftAndRight, 64);
  room.Sample(0, 0, 0) = 8192;  // 0.5
  const ScratchDirectory folder;
  const std::string modelFile = folder.Write("room.zorcs", BuildZorcs({{{room}, {}}}));

  for (int load = 1; load <= 3; ++load) {
    Signal leftEar;
    ASSERT_NO_FATAL_FAILURE(PlayOnce(modelFile, leftEar)) << "load " << load;
    EXPECT_NEAR(Peak(leftEar), 0.25, 1e-5) << "load " << load;
  }
}

}  // namespace
