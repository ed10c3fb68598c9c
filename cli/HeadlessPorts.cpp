#include "cli/HeadlessPorts.h"

#include <filesystem>

#include "FileIdentity.h"
#include "cli/Commands.h"
#include "ui/ViewerCore.h"

namespace quilmo::cli {

std::optional<std::string> LoadAsWindowDoes(ViewerCore& core, KeptErrors& errors,
                                            const std::string& file, std::ostream& err,
                                            std::optional<std::int64_t> limit) {
    // An empty name stays empty: no file is chosen, rather than the folder. The
    // full path replaces a FILE that opens only where it opens the same file:
    // a folder on the way to the working folder that cannot be searched, say,
    // leaves FILE as given, so that a name the shell can open always opens.
    std::string chosen = file;
    std::error_code failed;
    const std::filesystem::path full =
        file.empty() ? std::filesystem::path() : std::filesystem::absolute(file, failed);
    if (!failed && !full.empty() && full.string() != file) {
        const auto given = IdentifyFile(file);
        if (!given || IdentifyFile(full.string()) == given) {
            chosen = full.string();  // a file that does not open is named in full
        }
    }
    core.SetPolygonLimit(limit.value_or(PolygonLimit()));
    core.ChooseFile(std::move(chosen));
    errors.last.reset();
    errors.limit.reset();
    core.Scan();
    if (errors.limit) {
        err << "quilmo-cli: warning: " << *errors.limit << '\n';
    }
    return errors.last;
}

}  // namespace quilmo::cli
