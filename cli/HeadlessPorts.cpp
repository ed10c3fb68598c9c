#include "cli/HeadlessPorts.h"

#include <filesystem>

#include "ui/ViewerCore.h"

namespace quilmo::cli {

std::optional<OpenError> LoadAsWindowDoes(ViewerCore& core, KeptErrors& errors,
                                          const std::string& file) {
    // An empty name stays empty: no file is chosen, rather than the folder.
    std::error_code ignored;
    const std::filesystem::path full =
        file.empty() ? std::filesystem::path() : std::filesystem::absolute(file, ignored);
    core.ChooseFile(full.empty() ? file : full.string());
    errors.last.reset();
    core.Scan();
    return errors.last;
}

}  // namespace quilmo::cli
