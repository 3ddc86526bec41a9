// vynhost: stands in for an audio engine. It loads the library and knows nothing of it but the public header.

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "debug_lines.h"
#include "library.h"
#include "nearest_names.h"
#include "parameters.h"
#include "render.h"
#include "wording.h"

namespace {

// The word after a label in the version banner that the library writes as it makes a technology, such as
// "  ZOR APO    3.4.17.0      ...".
std::string wordAfter(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& line : lines) {
    const size_t at = line.find("  " + label + " ");
    std::string word;
    if (at != std::string::npos && std::istringstream(line.substr(at + label.size() + 2)) >> word)
      return word;
  }
  return {};
}

// A word where a command belongs, answered as git answers a mistyped command.
std::string unknownCommand(const CLI::App& app, const std::string& word) {
  std::vector<std::string> commands;
  // The empty filter asks for every declared command; without an argument, CLI11 returns those
  // that were parsed.
  for (const CLI::App* command : app.get_subcommands({})) commands.push_back(command->get_name());
  const std::string guess = didYouMean(word, commands);
  return "unknown command '" + word + "': " + (guess.empty() ? "the" : guess + " The") + " commands are " +
         quotedList(commands);
}

void printVersions(const Library& library, std::ostream& out) {
  std::string libraryVersion, technologies;
  for (const std::string& name : library.technologyNames()) {
    // Has to exist before the technology is made, because the banner is written during create. It
    // ends with each pass, as one capture at a time is allowed, and it stays quiet even with
    // --verbose.
    const DebugCapture capture(true);
    // The technology is destroyed at the end of this statement; its lines are all that is wanted.
    library.create(name);
    if (libraryVersion.empty()) libraryVersion = wordAfter(capture.lines(), "ZOR APO");
    const std::string version = wordAfter(capture.lines(), name);
    technologies += (technologies.empty() ? "" : ", ") + name + (version.empty() ? "" : " " + version);
  }
  out << "vynhost " << VYNHOST_VERSION << '\n'
      << "library " << (libraryVersion.empty() ? "of unstated version" : libraryVersion) << ": "
      << technologies << '\n';
}

int run(int argc, char** argv) {
  std::string libraryPath;
  bool verbose = false;
  RenderJob job;

  CLI::App app("Runs sound files through the technologies of the vyntech library.", "vynhost");
  // No command at all is accepted here so that --version can stand alone. Falling through lets
  // --library and --verbose follow a command too; it is set before the commands are added because
  // they inherit it on creation.
  app.require_subcommand(0, 1)->fallthrough();
  app.add_option("--library", libraryPath,
                 "The library to load, in place of the one that came with this program");
  app.add_flag("--verbose", verbose, "Show the library's debug lines");
  bool version = false;
  app.add_flag("--version", version, "Name the versions of this program and of the library");

  const CLI::App* const listCommand = app.add_subcommand("list", "Name the technologies");

  CLI::App* const paramsCommand = app.add_subcommand("params", "Describe a technology's parameters");
  // Shares job.technology with render, which is harmless since at most one command is parsed.
  paramsCommand->add_option("TECHNOLOGY", job.technology)->required();

  CLI::App* const renderCommand = app.add_subcommand("render", "Run a sound file through a technology");
  renderCommand->add_option("TECHNOLOGY", job.technology)->required();
  renderCommand->add_option("IN", job.input, "The sound file to read")->required();
  renderCommand
      ->add_option(
          "OUT", job.output,
          "The two-channel file to write, in the format that its extension names: .wav, .rf64, .w64, "
          ".caf, .aif, .aiff, .aifc, .au, .snd, .flac, .ogg, .oga or .mp3")
      ->required();
  renderCommand
      ->add_option("--set", job.settings, "A whole number, symbol or path; applied in the order given")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& helpRequest) {
    // A request for help arrives as an exception; exit prints the text and returns zero.
    return app.exit(helpRequest);
  } catch (const CLI::ExtrasError&) {
    const std::vector<std::string> extras = app.remaining();
    // A leftover after a valid command, or one that looks like an option, keeps CLI11's own
    // message. Just a stray first word is treated as a mistyped command.
    if (!app.get_subcommands().empty() || extras.empty() || extras.front().starts_with('-')) throw;
    throw std::runtime_error(unknownCommand(app, extras.front()));
  }

  // Makes up for the command being optional above.
  if (!version && app.get_subcommands().empty()) throw CLI::RequiredError("A subcommand");
  // Comes before the library is loaded, as lines that arrive earlier are dropped.
  if (verbose) showDebugLines();
  const Library library(libraryPath.empty() ? Library::defaultPath().string() : libraryPath);
  // With --version, a command given as well is parsed but not run.
  if (version) {
    printVersions(library, std::cout);
  } else if (listCommand->parsed()) {
    for (const std::string& name : library.technologyNames()) std::cout << name << '\n';
  } else if (paramsCommand->parsed()) {
    // The values that a technology starts with are those after Init, at a rate that each takes.
    const Library::Technology technology = library.create(job.technology);
    technology->Init(2, 48000);
    // The technology is declared after the library and so is destroyed before it, as its deleter
    // requires.
    printParameters(*technology, std::cout);
  } else {
    render(library, job);
  }
  return EXIT_SUCCESS;
}

}  // namespace

// Failures from the parser, the library and the commands all derive from std::exception, so they
// end here as a message on standard error and the same exit code.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "vynhost: " << failure.what() << '\n';
    return EXIT_FAILURE;
  }
}
