#include "ui/qt/DirectoryListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <QByteArray>
#include <QCollator>
#include <QFile>
#include <QLocale>

namespace quilmo {

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names in the order the desktop shows them: by the collation of the user's
// locale, without regard to letter case, so that accented and non-Latin
// names sit among the others. Each name's sort key is made once; names that
// collate equal keep the order of their bytes, so the order is the same on
// every run.
void SortForDisplay(std::vector<std::string>& names) {
    // The C locale of a session with no language set collates by code point;
    // the common root collation orders letters as every other locale does.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English);
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Keyed {
        QCollatorSortKey key;
        std::string* name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        keyed.push_back(
            {collator.sortKey(QFile::decodeName(QByteArray::fromStdString(name))), &name});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : *a.name < *b.name;
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (Keyed& entry : keyed) {
        sorted.push_back(std::move(*entry.name));
    }
    names = std::move(sorted);
}

enum class Wanted { Directories, ModelFiles };

// Read with readdir: the entry's own type where the file system gives it, so
// that a folder of many files costs no look-up per name; a link, or an entry
// of unknown type, is looked up where it leads.
std::vector<std::string> List(const std::filesystem::path& directory, Wanted wanted) {
    DIR* const folder = ::opendir(directory.c_str());
    if (folder == nullptr) {
        return {};
    }
    std::vector<std::string> names;
    const int descriptor = ::dirfd(folder);
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const char* const name = entry->d_name;
        if (name[0] == '.') {
            continue;
        }
        if (wanted == Wanted::ModelFiles && !MatchesModelPattern(name)) {
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat status {};
            type = ::fstatat(descriptor, name, &status, 0) != 0 ? DT_UNKNOWN
                   : S_ISDIR(status.st_mode)                    ? DT_DIR
                   : S_ISREG(status.st_mode)                    ? DT_REG
                                                                : DT_UNKNOWN;
        }
        if (type == (wanted == Wanted::Directories ? DT_DIR : DT_REG)) {
            names.emplace_back(name);
        }
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(folder);
    if (failed) {
        return {};
    }
    SortForDisplay(names);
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
