// OutputFile.h: a file written under a temporary name beside its final path
// and renamed into place only when complete, so that a failed command leaves
// no output file behind.
#pragma once

#include <fstream>
#include <string>

namespace quilmo::cli {

class OutputFile {
  public:
    explicit OutputFile(std::string path);
    ~OutputFile();  // removes the temporary file unless Commit succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Empty when the temporary file is open; otherwise why it is not.
    const std::string& Error() const { return error_; }
    std::ofstream& Stream() { return stream_; }

    // Closes the temporary file and renames it to the final path. False, with
    // Error() set, when writing or renaming failed.
    bool Commit();

  private:
    std::string path_;
    std::string temporary_;
    std::ofstream stream_;
    std::string error_;
    bool committed_ = false;
};

}  // namespace quilmo::cli
