// What a user is told, with the real library: one line on standard error that names the cause, exit status 1
// and no output, as early as the cause can be known.

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "host_fixture.h"
#include "model_builders.h"

namespace {

namespace fs = std::filesystem;

// Each test prepares its input in the scratch folder and passes command lines to ExpectRefused,
// which runs the host and checks the status, the message and the files left behind.
class Refusals : public HostFixture {
 protected:
  void Write(const std::string& name, const FileBytes& bytes) const {
    std::ofstream(m_Folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
  }

  // Only the input files are left.
  void ExpectRefused(const std::string& arguments, const std::string& cause) const {
    SCOPED_TRACE(arguments);
    // The time limit turns a host that hangs, for example on a pipe that nobody writes to, into a
    // status of 124, which the next check rejects.
    const Outcome outcome = RunHost(arguments, 60);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, testing::HasSubstr(cause));
    // The message must be a single line, so a second complaint about the same cause fails the test
    // as well.
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    EXPECT_FALSE(fs::exists(m_Folder / "out.wav"));
    // The host's temporary output has a name that starts with .vynhost, and
    // AnInterruptedRenderLeavesNoFile waits for such a file. A refusal must not leave one.
    for (const auto& file : fs::directory_iterator(m_Folder))
      EXPECT_FALSE(file.path().filename().string().starts_with(".vynhost")) << file.path();
  }
};

// The file comes before the room because the host refuses a room id while no file is named. The
// leading space lets the result be appended to a command, and the quotes keep the names with
// spaces whole in the shell.
std::string RoomSettings(const std::string& file, int room = 0) {
  return " --set 'NEB-ZORCS File=" + file + "' --set 'NEB-Room Model Id=" + std::to_string(room) + "'";
}

TEST_F(Refusals, NameTheRoomFileAndWhatIsWrongWithIt) {
  // Each bit set in the mask is one loudspeaker, so 0x7A7 gives a room of eight. That is enough
  // for the 7.1 of eight.wav but not for the twelve channels of twelve.wav.
  Write("room.zorcs", BuildZorcs({{{WithNoise(MakeRoom(1, 0x7A7, 256))}, {}}}));
  // The room has a table for 44100 Hz alone, while in.wav is at 48000 Hz.
  Write("slow.zorcs", BuildZorcs({{{WithNoise(MakeRoom(1, 0x7A7, 256, 44100))}, {}}}));
  Write("crowded.zorcs", BuildZorcs({{{WithNoise(MakeRoom(1, 0x186A7A7, 256))}, {}}}));  // 14 loudspeakers
  TestModel steep = MakeRoom(1, 0x7A7, 256);
  // 31 is the first exponent past the accepted range of -30 to 30. The file is otherwise well
  // formed, so it gets the same message as a room that is not there.
  steep.exponents[3] = 31;
  Write("steep.zorcs", BuildZorcs({{{steep}, {}}}));
  FileBytes truncated = BuildZorcs({{{WithNoise(MakeRoom(1, 0x7A7, 256))}, {}}});
  truncated.resize(truncated.size() / 2);
  Write("truncated.zorcs", truncated);
  Write("empty.zorcs", {});
  std::ofstream(m_Folder / "notes.zorcs") << "Rooms, by their names.\n";
  fs::create_directory(m_Folder / "folder.zorcs");
  std::ofstream(m_Folder / "huge.zorcs").close();
  // 65 << 20 is 68157440 bytes, one MiB more than 64 MiB. Growing an empty file gives it the size
  // without the test having to hold or write that much data.
  fs::resize_file(m_Folder / "huge.zorcs", 65 << 20);
  // This file also serves as a room file in one of the cases below: valid, but of the wrong kind.
  WriteWav("in.wav", {Noise(1000), Noise(1000)});
  WriteWav("eight.wav", std::vector<Signal>(8, Noise(1000)));
  WriteWav("twelve.wav", std::vector<Signal>(12, Noise(1000)));

  const std::string render = "render 'ZOR NEB' in.wav out.wav";
  const std::pair<std::string, std::string> cases[] = {
      {render + RoomSettings("absent.zorcs"), "room file 'absent.zorcs': No such file or directory"},
      {render + RoomSettings("empty.zorcs"), "room file 'empty.zorcs' is empty"},
      {render + RoomSettings("folder.zorcs"), "room file 'folder.zorcs' is a directory"},
      {render + RoomSettings("huge.zorcs"), "more than the 64 MB of a .zorcs file"},
      {render + RoomSettings("notes.zorcs"),
       "room file 'notes.zorcs' is no Zorcs message: no .zorcs file, or a damaged one"},
      {render + RoomSettings("in.wav"), "room file 'in.wav' is no Zorcs message"},
      {render + RoomSettings("truncated.zorcs"), "room file 'truncated.zorcs' is no Zorcs message"},
      {render + RoomSettings("slow.zorcs"),
       "room 0 of 'slow.zorcs' has no table for 48000 Hz, or one shorter than its lengths say; it has tables "
       "for 44100 Hz: convert the file first, for example with sox in.wav -r 44100 in-44100.wav"},
      {render + RoomSettings("room.zorcs", 1),
       "'room.zorcs' has no room 1, or one of its filters has an exponent outside -30 to 30"},
      {render + RoomSettings("steep.zorcs"),
       "'steep.zorcs' has no room 0, or one of its filters has an exponent outside -30 to 30"},
      {render + RoomSettings("crowded.zorcs"),
       "room 0 of 'crowded.zorcs' has more loudspeakers than the 12 that 'ZOR NEB' has room for, "
       "or memory ran out"},
      {render + " --set 'NEB-Room Model Id=0'", "no room file is named: set 'NEB-ZORCS File' first"},
      {render, "no room is selected: set 'NEB-ZORCS File' and then 'NEB-Room Model Id'"},
      {"render 'ZOR NEB' twelve.wav out.wav" + RoomSettings("room.zorcs"),
       "room 0 of 'room.zorcs' has no loudspeakers for the 7.1.4 of 'twelve.wav'; it plays 2.0, 5.0, 5.1 and "
       "7.1"},
      {render + RoomSettings("room.zorcs") + " --set 'NEB-Headphone EQ Id=0'",
       "'room.zorcs' has no headphone equaliser 0, or one of its filters has an exponent outside -30 to 30"},
  };
  for (const auto& [arguments, cause] : cases) ExpectRefused(arguments, cause);
  // The same room accepts eight channels, which shows that twelve.wav was refused for its layout
  // and not because of the room file.
  EXPECT_EQ(RunHost("render 'ZOR NEB' eight.wav out.wav" + RoomSettings("room.zorcs")).status, 0);

  // The library prints these to standard output itself. The host keeps them off its own: on standard error
  // with --verbose, and dropped otherwise.
  const std::pair<std::string, std::string> printed[] = {
      {RoomSettings("notes.zorcs"), "Invalid zorcs file\n"},
      {RoomSettings("room.zorcs") + " --set 'NEB-Headphone EQ Id=0'", "Headphone EQ not found\n"},
  };
  for (const auto& [settings, line] : printed) {
    const Outcome quiet = RunHost(render + settings), verbose = RunHost("--verbose " + render + settings);
    // The text is standard output followed by standard error, so if it equals the errors alone,
    // nothing reached standard output.
    EXPECT_EQ(quiet.text, quiet.errors);
    EXPECT_THAT(quiet.errors, testing::Not(testing::HasSubstr(line)));
    EXPECT_EQ(verbose.text, verbose.errors);
    EXPECT_THAT(verbose.errors, testing::HasSubstr(line));
  }
}

TEST_F(Refusals, ExplainRatesScalesAndSymbols) {
  WriteWav("fast.wav", {Noise(1000), Noise(1000)}, 96000);
  WriteWav("in.wav", {Noise(1000), Noise(1000)});
  ExpectRefused(
      "render 'ZOR NEB' fast.wav out.wav",
      "'ZOR NEB' refused a sample rate of 96000 Hz; it takes 8000, 11025, 12000, 16000, 22050, 24000, "
      "32000, 44100 and 48000 Hz: convert the file first, for example with sox fast.wav -r 48000 "
      "fast-48000.wav");
  ExpectRefused("render 'VYN Calvo' fast.wav out.wav", "it takes 32000, 44100 and 48000 Hz");
  // At scale 10 the value 4.5 stands for the integer 45, and the host names that integer instead
  // of converting the fraction silently.
  ExpectRefused("render 'VYN Calvo' in.wav out.wav --set 'CV3D-GEQ 3kHz Gain=4.5'", "4.5 is 45 at scale 10");
  ExpectRefused("render 'VYN Calvo' in.wav out.wav --set 'CV3D-Bass Gain=13'",
                "'CV3D-Bass Gain' refused the value '13', which is outside the -12 to 12 that it states");
  // A symbol has to be given in full: the bare ZN3D is refused although VYN_CV3D_MAINTECH_ZN3D is
  // in the list.
  ExpectRefused("render 'VYN Calvo' in.wav out.wav --set 'CV3D-Main Tech=ZN3D'",
                "its symbols are VYN_CV3D_MAINTECH_None, VYN_CV3D_MAINTECH_VEXAHD, VYN_CV3D_MAINTECH_AMHD, "
                "VYN_CV3D_MAINTECH_ZN3D, VYN_CV3D_MAINTECH_RVHP, VYN_CV3D_MAINTECH_GRHD");

  // What each takes, as documented: the descriptors state more than that, or name what cannot be set.
  const std::pair<std::string, std::string> refused[] = {
      {"'ZOR NEB' in.wav out.wav --set 'NEB-Super Stereo=5'",
       "'NEB-Super Stereo' refused the value '5'; 'ZOR NEB' takes 0 to 2 of the 0 to 100 that it states"},
      {"'VYN Calvo' in.wav out.wav --set 'CV3D-Hard Limiter Anticlip Level=50'",
       "'VYN Calvo' takes -800 to 0 of the -800 to 100 that it states"},
      {"'VYN Calvo' in.wav out.wav --set 'CV3D-Custom Filter Type=IirFir'",
       "'CV3D-Custom Filter Type' refused the value 'IirFir': 'VYN Calvo' takes none of its symbols"},
  };
  // The first two values lie inside the range that the descriptor states but outside what the
  // technology takes: 5 is within 0 to 100 but above 2, and 50 is within -800 to 100 but above 0.
  for (const auto& [arguments, cause] : refused) ExpectRefused("render " + arguments, cause);
}

TEST_F(Refusals, SuggestTheNearestNameForOneMistyped) {
  const std::string calvo = "render 'VYN Calvo' in.wav out.wav --set ";
  // The cases cover a wrong letter case, a missing prefix, swapped letters and a tie: 2kHz is one
  // character away from both 1kHz and 3kHz, so both are offered. Reverb and Loudness are close to
  // no name, so they get the list, or the command that prints it, instead of a guess.
  const std::pair<std::string, std::string> cases[] = {
      {"params 'zor neb'",
       "unknown technology 'zor neb': did you mean 'ZOR NEB'? The technologies are 'VYN Calvo' and 'ZOR "
       "NEB'"},
      {"params Calvo", "did you mean 'VYN Calvo'?"},
      {"params Reverb", "unknown technology 'Reverb': the technologies are 'VYN Calvo' and 'ZOR NEB'"},
      {calvo + "'CV3D-GRHD Levle=60'",
       "unknown parameter 'CV3D-GRHD Levle' of 'VYN Calvo': did you mean 'CV3D-GRHD Level'?"},
      {calvo + "'bass gain=6'", "did you mean 'CV3D-Bass Gain'?"},
      {calvo + "'CV3D-GEQ 2kHz Gain=6'", "did you mean 'CV3D-GEQ 1kHz Gain' or 'CV3D-GEQ 3kHz Gain'?"},
      {calvo + "'Loudness=6'",
       "unknown parameter 'Loudness' of 'VYN Calvo': vynhost params 'VYN Calvo' lists them"},
      {"rendr 'VYN Calvo' in.wav out.wav",
       "unknown command 'rendr': did you mean 'render'? The commands are 'list', 'params' and 'render'"},
      {"--verbose lst", "unknown command 'lst': did you mean 'list'?"},
  };
  WriteWav("in.wav", {Noise(1000), Noise(1000)});
  for (const auto& [arguments, cause] : cases) ExpectRefused(arguments, cause);
}

// The descriptors of the virtualiser's headphone equaliser and limiter say 0, and the suite's bypass gain 10.
TEST_F(Refusals, ParametersShowWhatTheTechnologyStartsWith) {
  // Collects the lines of the params listing that give a starting value apart from the default.
  // ElementsAre then demands exactly these lines in this order, so one more parameter with such a
  // line fails the test too.
  const auto startsAt = [&](const std::string& technology) {
    std::vector<std::string> lines;
    std::istringstream text(RunHost("params '" + technology + "'").text);
    for (std::string line; std::getline(text, line);)
      if (line.find("starts at") != std::string::npos) lines.push_back(line);
    return lines;
  };
  EXPECT_THAT(startsAt("ZOR NEB"),
              testing::ElementsAre("NEB-Bypass Headphone EQ: 0 to 100, default 0, scale 1; starts at 1",
                                   "NEB-Limiter: 0 to 100, default 0, scale 1; starts at 1"));
  // The stated default of 10 is not even inside the stated range of -420 to 0.
  EXPECT_THAT(startsAt("VYN Calvo"),
              testing::ElementsAre("CV3D-Bypass Gain: -420 to 0, default 10, scale 10; starts at 0"));

  // The limiter delays the sound by 32 frames, on top of the 512 of the virtualiser's blocks.
  WriteWav("click.wav", {Impulse(2000, 100), Impulse(2000, 100)});
  // Finds the frame of the loudest sample by magnitude, so a change of level or sign does not
  // matter. With the convolution bypassed, the render needs no room file.
  const auto clickAt = [&](const std::string& settings) {
    const std::string render = "render 'ZOR NEB' click.wav out.wav --set 'NEB-Bypass Convolution=1'";
    EXPECT_EQ(RunHost(render + settings).status, 0);
    const Signal left = ReadRendered("out.wav").left;
    return std::ranges::max_element(left, {}, [](float s) { return std::abs(s); }) - left.begin();
  };
  // Without any setting the click moves from frame 100 to 644, the delay of blocks and limiter
  // together, so the limiter is on from the start. Switched off, it leaves 612.
  EXPECT_EQ(clickAt(""), 100 + 544);
  EXPECT_EQ(clickAt(" --set 'NEB-Limiter=0'"), 100 + 512);
}

// The virtualiser's gain is in millionths of a dB, so a user who thinks in dB hears nothing change.
TEST_F(Refusals, WarnOfAValueFarBelowItsParametersUnit) {
  WriteWav("in.wav", {Noise(1000), Noise(1000)});
  // -4500 is 0.0045 dB and brings a warning, while -10000, which is 0.01 dB, brings none. The hint
  // with the converted value is expected for -6 but not for -4500.
  const std::pair<std::string, std::string> cases[] = {
      {"NEB-Gain=-6", "vynhost: warning: 'NEB-Gain' is -6, which sets -0.000006 dB; -6 dB is -6000000\n"},
      {"NEB-Gain=-4500", "vynhost: warning: 'NEB-Gain' is -4500, which sets -0.0045 dB\n"},
      {"NEB-Gain=-6000000", ""},
      {"NEB-Gain=-10000", ""},
      {"NEB-Bypass Reverb=1", ""},
  };
  for (const auto& [setting, warning] : cases) {
    const Outcome outcome =
        RunHost("render 'ZOR NEB' in.wav out.wav --set 'NEB-Bypass Convolution=1' --set '" + setting + "'");
    EXPECT_EQ(outcome.status, 0);
    // The whole of standard error is compared, so an empty expectation means that the host printed
    // nothing there. A warning does not stop the render, which still ends with 0.
    EXPECT_EQ(outcome.errors, warning);
  }
  // At scale 10 this is a tenth of a dB, the smallest step of the parameter, and it must pass
  // without a warning.
  EXPECT_EQ(RunHost("render 'VYN Calvo' in.wav out.wav --set 'CV3D-GEQ 3kHz Gain=1'").errors, "");
}

TEST_F(Refusals, NameBothVersions) {
  // The text is compared whole, so a change to any of these version numbers has to be made here as
  // well.
  EXPECT_EQ(RunHost("--version").text,
            "vynhost 3.4.17.0\nlibrary 3.4.17.0: VYN Calvo 1.4.6.0.10059, ZOR NEB 1.4.7.0.8471\n");
}

TEST_F(Refusals, CheckTheOutputPathBeforeTheInputIsRead) {
  // Nothing writes to the pipe, so reading it would never end.
  ASSERT_EQ(mkfifo((m_Folder / "pipe.wav").c_str(), 0600), 0);
  // Opening a pipe to read blocks until someone opens it to write. A host that turned to its input
  // first would therefore run into the time limit of ExpectRefused and not end with status 1.
  ExpectRefused("render 'VYN Calvo' pipe.wav ''", "the output path is empty");
  ExpectRefused("render 'VYN Calvo' pipe.wav absent/out.wav", "cannot write 'absent/out.wav'");
  // Neither leaves a file by that name.
  ExpectRefused("render 'VYN Calvo' pipe.wav -", "'-' would be standard output, which is not written");
  ExpectRefused("render 'VYN Calvo' pipe.wav out.txt",
                "cannot write 'out.txt': its extension names none of the formats written: .wav (RF64 beyond "
                "4 GiB), .rf64, .w64, .caf, .aif, .aiff, .aifc, .au and .snd with float samples, .flac with "
                "24-bit ones, .ogg and .oga (Vorbis), and .mp3");
  ExpectRefused("render 'VYN Calvo' pipe.wav out", "cannot write 'out': its extension names none");
  // ExpectRefused looks for out.wav only, so the other output names need their own checks.
  EXPECT_FALSE(fs::exists(m_Folder / "-"));
  EXPECT_FALSE(fs::exists(m_Folder / "out.txt"));
}

// The limit on a file's size, as `ulimit -f` sets it, makes a write fail like a full disk, in every format:
// while the blocks are written, or (for the encoders that hold back what they have) when the file is closed.
TEST_F(Refusals, AWriteBeyondTheLimitOnAFilesSizeFailsAndLeavesNoFile) {
  // Ten seconds of stereo are 480000 * 2 * 4 = 3840000 bytes as float samples, far beyond the
  // 65536 allowed below.
  WriteWav("long.wav", {Noise(480000, 0.1), Noise(480000, 0.1, 2)});
  WriteWav("short.wav", {Noise(48000, 0.1), Noise(48000, 0.1, 2)});
  const struct {
    std::string input, output;
    // 0 stands for one byte less than the complete output, which is measured in the loop.
    rlim_t limitBytes;
  } cases[] = {
      {"long.wav", "out.wav", 64 << 10},
      {"long.wav", "out.flac", 64 << 10},
      {"long.wav", "out.ogg", 64 << 10},
      {"long.wav", "out.mp3", 64 << 10},
      // One byte short of the whole file: the encoder writes its last frames as the file is closed. (Vorbis
      // fails the same way, but libvorbis leaks what it holds when a write fails there, which the sanitizers
      // report.)
      {"short.wav", "out.mp3", 0},
  };
  for (const auto& [input, output, limitBytes] : cases) {
    SCOPED_TRACE(output + " from " + input);
    rlim_t limit = limitBytes;
    if (limit == 0) {
      // This render runs without the lowered limit to learn the full size. Its file is removed
      // again because the folder's contents are checked at the end.
      ASSERT_EQ(RunHost("render 'VYN Calvo' " + input + " whole.mp3").status, 0);
      limit = fs::file_size(m_Folder / "whole.mp3") - 1;
      fs::remove(m_Folder / "whole.mp3");
    }
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
    // limit, but could not restore a lowered hard limit.
    limited.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The host inherits the limit from the test process, as resource limits pass to child
    // processes.
    const Outcome outcome = RunHost("render 'VYN Calvo' " + input + " " + output);
    // The old limit comes back before any result is checked, so a failed check cannot leave the
    // rest of the test program under it.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_EQ(outcome.status, 1);
    // Writing past the limit raises SIGXFSZ, which ends a process by default. Status 1 with the
    // system's text for EFBIG shows that the host saw the failed write and reported it.
    EXPECT_EQ(outcome.errors, "vynhost: cannot write '" + output + "': File too large\n");
    std::vector<std::string> left;
    for (const auto& file : fs::directory_iterator(m_Folder)) left.push_back(file.path().filename().string());
    EXPECT_THAT(left, testing::UnorderedElementsAre("long.wav", "short.wav"));
  }
}

// Signalled while it waits for more of its input, the host leaves no file behind, and ends by that signal.
TEST_F(Refusals, AnInterruptedRenderLeavesNoFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGUSR1, SIGPIPE}) {
    SCOPED_TRACE(signal);
    ASSERT_EQ(mkfifo((m_Folder / "pipe.wav").c_str(), 0600), 0);
    const pid_t host = StartHost("render 'VYN Calvo' pipe.wav out.wav");
    {
      // A header that promises a minute, and a second of it.
      std::vector<Signal> second(2, Noise(48000, 0.1));
      // The header claims 2880000 frames and the file holds 48000, so after the first second the
      // host still expects 59 more.
      WriteMaskedWav("minute.wav", second, 0x3, 48000 * 60);
      std::ifstream minute(m_Folder / "minute.wav", std::ios::binary);
      // Opening the pipe to write waits until the host has opened it to read. The stream then
      // stays open to the end of the block, since closing it would give the host an end of file
      // instead of a wait.
      std::ofstream pipe(m_Folder / "pipe.wav", std::ios::binary);
      pipe << minute.rdbuf() << std::flush;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      const auto temporary = [&] {
        for (const auto& file : fs::directory_iterator(m_Folder))
          if (file.path().filename().string().starts_with(".vynhost")) return true;
        return false;
      };
      // The signal must arrive while the temporary file exists, or the test would say nothing
      // about its removal. The deadline keeps a host that never creates one from blocking the
      // test.
      while (!temporary() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_TRUE(temporary());
      ASSERT_EQ(kill(host, signal), 0);
      int status = 0;
      ASSERT_EQ(waitpid(host, &status, 0), host);
      // The host has to die by the signal itself. Cleaning up and then exiting with a status of
      // its own would fail here.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    }
    std::vector<std::string> left;
    for (const auto& file : fs::directory_iterator(m_Folder)) left.push_back(file.path().filename().string());
    EXPECT_THAT(left, testing::UnorderedElementsAre("pipe.wav", "minute.wav"));
    // mkfifo fails if the name exists, so the pipe goes before the next signal's turn, whereas
    // minute.wav is simply written anew.
    fs::remove(m_Folder / "pipe.wav");
  }
}

}  // namespace
