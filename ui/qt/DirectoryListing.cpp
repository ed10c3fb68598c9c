#include "ui/qt/DirectoryListing.h"

#include <algorithm>
#include <system_error>

namespace quilmo {

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letter case decides only between names that are otherwise equal, so the
// order is the same on every run.
bool CaselessLess(const std::string& a, const std::string& b) {
    const bool less =
        std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                     [](char x, char y) { return FoldCase(x) < FoldCase(y); });
    const bool greater =
        std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                     [](char x, char y) { return FoldCase(x) < FoldCase(y); });
    return (less || greater) ? less : a < b;
}

enum class Wanted { Directories, ModelFiles };

std::vector<std::string> List(const std::filesystem::path& directory, Wanted wanted) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    if (error) {
        return {};
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) {
            return {};
        }
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') {
            continue;
        }
        std::error_code ignored;
        const bool take = wanted == Wanted::Directories
                              ? it->is_directory(ignored)
                              : it->is_regular_file(ignored) && MatchesModelPattern(name);
        if (take) {
            names.push_back(std::move(name));
        }
    }
    if (error) {
        return {};
    }
    std::sort(names.begin(), names.end(), CaselessLess);
    return names;
}

}  // namespace

bool MatchesModelPattern(std::string_view name) {
    constexpr std::string_view suffix = MODEL_FILE_PATTERN.substr(1);  // ".mdl"
    if (name.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](char a, char b) { return FoldCase(a) == FoldCase(b); });
}

std::vector<std::string> ListSubdirectories(const std::filesystem::path& directory) {
    return List(directory, Wanted::Directories);
}

std::vector<std::string> ListModelFiles(const std::filesystem::path& directory) {
    return List(directory, Wanted::ModelFiles);
}

}  // namespace quilmo
