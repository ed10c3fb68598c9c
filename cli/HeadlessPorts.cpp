#include "cli/HeadlessPorts.h"

#include <filesystem>

#include "ui/ViewerCore.h"

namespace quilmo::cli {

std::optional<OpenError> LoadAsWindowDoes(ViewerCore& core, KeptErrors& errors,
                                          const std::string& file) {
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(file, ignored);
    core.ChooseFile(full.empty() ? file : full.string());
    errors.last.reset();
    core.Scan();
    return errors.last;
}

}  // namespace quilmo::cli
