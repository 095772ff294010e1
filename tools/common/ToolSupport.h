#pragma once
// What the command-line tools share.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

// The settings file the player reads: tolv.ini in the working directory
// when there is one (one that cannot be read is reported, not passed
// over), else the one shipped in the run directory beside the program's.
std::string DefaultSettingsFile();

// A tool ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE removes the temporary
// files of the outputs it was writing (base/ReplaceFile.h) and then ends as
// the signal does; the files it was to replace stay as they were. Past the
// file size limit a write fails rather than the signal killing the tool.
void RemoveTemporaryFilesOnSignals();

// "cannot load SONG: why", why being "SONG: why" or "OTHER: why" (a
// file the load needed) or empty.
std::string CannotLoad(const std::string& song, const std::string& why);

// True when text is a decimal number as the tools' usage writes one: digits,
// and with fraction a '.' among them ("5", "0.5", ".5", "5."); no sign,
// blank, exponent, hexadecimal or other base.
bool IsDecimalText(const std::string& text, bool fraction);

// A whole number of the tools' command lines: decimal digits only
// (IsDecimalText) with a value in [low, high]; false for anything else.
bool ParseCountValue(const std::string& text, int64_t low, int64_t high, int32_t& out);

// A --seconds value: a positive decimal number (IsDecimalText) of at most a
// day of audio (the frame count stays far inside 64 bits); false for
// anything else.
bool ParseSecondsValue(const std::string& text, double& seconds);

// A file as the system knows it, whatever name it was reached by (a link
// followed, a hard link, a descriptor): two names of one file have the
// same device and inode.
struct FileIdentity {
  bool exists = false;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool SameAs(const FileIdentity& other) const {
    return exists && other.exists && device == other.device && inode == other.inode;
  }
};
FileIdentity IdentifyFile(const std::string& path);
FileIdentity IdentifyDescriptor(int fd);

// A file a tool reads, for OutputIsAnInput: what it is ("song") and its path.
struct ToolInput {
  const char* what;
  std::string path;
};

// Why a regular file about to be written (or replaced) must not be:
// "the same file as the WHAT PATH" for the first of inputs it is; "" when
// it is none of them (or no regular file).
std::string OutputIsAnInput(const FileIdentity& output, std::initializer_list<ToolInput> inputs);

// What the reading of one argument asks of ReadToolArguments.
enum class ArgumentStep {
  Next,  // go on with the next argument
  Done,  // stop reading: the command line is read
  Fail,  // stop reading: the command line is wrong (error says why)
};

// The loop the tools read their command line with, argument by argument
// after the program's name. Up to an argument "--" (after which every
// argument is a positional one):
// - an argument equal to one of flags goes to flag(argument);
// - any other argument longer than two bytes that begins with "--" is an
//   option: "--name=value" or "--name value" for the names in valued goes to
//   option(name, value) (a valued name that is the last argument fails with
//   "NAME needs a value"); any other name fails with "unknown option NAME";
// - any other argument that begins with '-' fails with "unknown option
//   ARGUMENT", but "-" alone (a tool's name for standard output);
// - anything else goes to positional(argument).
// False when a step failed.
bool ReadToolArguments(
    int argc, char** argv, std::initializer_list<const char*> flags,
    std::initializer_list<const char*> valued,
    const std::function<ArgumentStep(const std::string& flag)>& flag,
    const std::function<ArgumentStep(const std::string& name, const std::string& value)>& option,
    const std::function<ArgumentStep(const std::string& argument)>& positional, std::string& error);
