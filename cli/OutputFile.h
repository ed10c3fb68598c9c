// OutputFile.h: where render, export and thumbnail write OUT, so that no file
// a user has is ever lost. "-" is standard output. A device, FIFO or socket is
// written as it stands: the very object that was checked, whatever its name
// is made to stand for meanwhile. A regular file, or the one that a chain of
// links leads to, is written into a new file in its own folder, through the
// descriptor that made it, flushed to disk and renamed over it only when
// complete; the new file has no name until then where the file system allows,
// and a short temporary one otherwise. A replaced file keeps its permission
// bits and, where the caller may set them, its owner and group. A model file
// is never written: neither OUT nor standard output may be the file the
// command reads, nor a name ending in ".mdl".
//
// A thumbnail service hands its thumbnailer an empty file it has made and
// holds open, and reads the picture through that descriptor; a file renamed
// over the name would never reach it. So a command may ask for an empty
// regular file (one name only, no other link to it) to be written in place
// instead; a failure before Commit truncates it back to empty, as it was.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <ostream>
#include <string>

#include "cli/FdStream.h"

namespace quilmo::cli {

// What -o does with what stands at OUT, for the commands' help.
inline constexpr const char* OUTPUT_RULES =
    "An OUT that exists is replaced only once the new one is complete, keeping\n"
    "its permissions; a link stays a link and the file it leads to is replaced;\n"
    "a device, FIFO or socket is written as it stands. OUT may not be FILE, nor\n"
    "any name ending in .mdl, nor '-' while standard output is open on either:\n"
    "model files are never written.\n";

// What an OUT that is an empty regular file gets.
enum class EmptyOut { Replaced, WrittenInPlace };

class OutputFile {
  public:
    // `input` is the model file the command reads; `standardOutput` is what
    // "-" writes to.
    OutputFile(std::string path, const std::string& input, std::ostream& standardOutput,
               EmptyOut empty = EmptyOut::Replaced);
    // Removes the temporary file, or empties the file written in place,
    // unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Empty when OUT is open for writing; otherwise the message that says
    // why not, naming OUT.
    const std::string& Error() const { return error_; }
    std::ostream& Stream() { return *stream_; }

    // Finishes OUT: flushes it, and a temporary file is synced and renamed
    // into place. False, with Error() set, when that failed.
    bool Commit();

  private:
    enum class Kind { StandardOutput, WrittenThrough, Replaced, InPlace };

    void CheckStandardOutput(const std::string& input);
    void Open(const std::string& input, EmptyOut empty);
    // Opens the empty file `checked`, named `name` in dirFd_, for writing in
    // place; false, with nothing open, when it is not that file or no longer
    // empty.
    bool OpenInPlace(const struct ::stat& checked, const std::string& name);
    std::string Target() const;  // OUT as messages name it
    bool Fail(const std::string& reason);
    bool Refuse(const std::string& reason);
    // Opens the device, FIFO or socket `name` in the folder `at` (not through
    // a link there with O_NOFOLLOW) for writing, provided it is `checked`.
    void OpenSpecial(const struct ::stat& checked, int at, const std::string& name, int noFollow);
    void OpenTemporary(const struct ::stat* replaced);
    bool NameTemporary();

    std::string path_;
    Kind kind_ = Kind::Replaced;
    std::ostream* stream_ = nullptr;
    std::unique_ptr<FdStream> file_;
    int fd_ = -1;
    int dirFd_ = -1;         // the folder of the file replaced
    std::string name_;       // its name there
    std::string temporary_;  // the temporary file's name there; empty while it has none
    std::string error_;
};

}  // namespace quilmo::cli
