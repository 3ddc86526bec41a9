// vynhost: stands in for an audio engine. It loads the library and knows nothing of it but the public header.

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "debug_lines.h"
#include "library.h"
#include "parameters.h"
#include "render.h"

namespace {

int run(int argc, char** argv) {
  std::string libraryPath, technology;
  bool verbose = false;
  RenderJob job;

  CLI::App app("Runs sound files through the technologies of the vyntech library.", "vynhost");
  app.require_subcommand(1)->fallthrough();
  app.add_option("--library", libraryPath,
                 "The library to load, in place of the one that came with this program");
  app.add_flag("--verbose", verbose, "Show the library's debug lines");

  const CLI::App* const listCommand = app.add_subcommand("list", "Name the technologies");

  CLI::App* const paramsCommand = app.add_subcommand("params", "Describe a technology's parameters");
  paramsCommand->add_option("TECHNOLOGY", technology)->required();

  CLI::App* const renderCommand = app.add_subcommand("render", "Run a sound file through a technology");
  renderCommand->add_option("TECHNOLOGY", technology)->required();
  renderCommand->add_option("IN", job.input, "The sound file to read")->required();
  renderCommand->add_option("OUT", job.output, "The two-channel float WAV file to write")->required();
  renderCommand
      ->add_option("--set", job.settings, "A whole number, symbol or path; applied in the order given")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& helpRequest) {
    return app.exit(helpRequest);
  }

  if (verbose) showDebugLines();
  const Library library(libraryPath.empty() ? Library::defaultPath().string() : libraryPath);
  if (listCommand->parsed()) {
    for (const std::string& name : library.technologyNames()) std::cout << name << '\n';
  } else if (paramsCommand->parsed()) {
    printParameters(*library.create(technology), std::cout);
  } else {
    render(*library.create(technology), job);
  }
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "vynhost: " << failure.what() << '\n';
    return EXIT_FAILURE;
  }
}
